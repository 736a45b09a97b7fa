#include "schema/column_widths.hpp"

#include "db/session.hpp"
#include "schema/base_schema.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace zav::schema {

std::string WidenedColumn::text() const {
    return "Coluna " + table + "." + column + " passa de " + from + " para " + to;
}

std::vector<WidenedColumn> widenNarrowColumns(db::Session& session) {
    struct Held {
        bool varying;
        int length;
    };
    std::map<std::pair<std::string, std::string>, Held> held;
    {
        auto rs = session.query("select r.RDB$RELATION_NAME, r.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, "
                                "coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) "
                                "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                                "join RDB$RELATIONS t on t.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
                                "where coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 and f.RDB$FIELD_TYPE in (14, 37) "
                                "and f.RDB$COMPUTED_BLR is null");
        while (rs.next())
            held[{util::rtrim(rs.text(0)), util::rtrim(rs.text(1))}] = {rs.integer(2) == 37,
                                                                      static_cast<int>(rs.integer(3))};
    }
    session.commit();

    std::vector<WidenedColumn> widened;
    for (const TextColumn& c : baseTextColumns()) {
        const auto it = held.find({c.table, c.column});
        if (it == held.end()) continue;
        const Held was = it->second;
        // The access control compares its values byte for byte (a password hash read back with
        // the blanks of a CHAR never matches): there a CHAR becomes the layout's VARCHAR even
        // when it is wide enough.
        const bool padded = !was.varying && c.varying && c.table.rfind("TB_CA_", 0) == 0;
        if (was.length >= c.length && !padded) continue;
        TextColumn to = c;
        to.length = std::max(c.length, was.length);
        WidenedColumn w{c.table, c.column,
                        std::string(was.varying ? "VARCHAR(" : "CHAR(") + std::to_string(was.length) + ")", to.type()};
        session.execRaw("ALTER TABLE " + c.table + " ALTER COLUMN " + c.column + " TYPE " + to.type());
        // A CHAR value carries its padding into the VARCHAR; the blanks were never part of it.
        if (!was.varying && c.varying)
            session.exec("UPDATE " + c.table + " SET " + c.column + " = trim(trailing from " + c.column + ") where " +
                         "char_length(" + c.column + ") <> char_length(trim(trailing from " + c.column + "))");
        widened.push_back(std::move(w));
    }
    return widened;
}

} // namespace zav::schema
