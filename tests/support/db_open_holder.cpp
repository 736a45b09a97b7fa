// Helper for the two-process test: opens a database the test holds open, proves it can read
// and write there, and answers the test through standard input and output.
#include "db/session.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    try {
        zav::db::ConnectParams p;
        p.database = argv[1];
        zav::db::Session s(p);
        auto count = [&](const char* who) {
            auto rs = s.query("select count(*) from T_SHARED where WHO = :w", {{"w", std::string(who)}});
            rs.next();
            const auto n = rs.integer(0);
            rs.close();
            s.commit();
            return n;
        };
        const auto parents = count("parent");
        s.exec("insert into T_SHARED values ('child')");
        std::cout << "ready " << parents << std::endl;
        std::string line;
        std::getline(std::cin, line);
        std::cout << "parents " << count("parent") << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
}
