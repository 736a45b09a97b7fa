/*
 * Makes the key each run of the report writes its rows under, and keeps a per-station file of the
 * runs still open so that later runs can delete the work-table rows of runs whose process died. An
 * Execucao asks the server for its time, transaction number and database name. It deletes rows
 * keyed more than a day earlier, then registers with MemoriaDaEstacao. Under an exclusive file
 * lock, that drops the entries of dead processes of the same database and returns their keys for
 * deletion. fecha deletes the run's rows, then its entry.
 */
#include "reports/laih29/execucao.hpp"

#include "db/engine.hpp"
#include "db/session.hpp"
#include "util/text.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace zav::reports::laih29 {

namespace {

// 36^6 seconds is a little under 69 years from 2000, and the two parts make a key of 14
// characters.
constexpr int kLugaresTempo = 6, kLugaresTransacao = 8;

// Fills from the right and pads with '0', so keys of one width compare as text in numeric order;
// e.g. v=37 with lugares=3 gives "011". Only the lowest `lugares` digits are written.
std::string base36(std::uint64_t v, int lugares) {
    static constexpr char kDigitos[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out(static_cast<std::size_t>(lugares), '0');
    for (int i = lugares - 1; i >= 0 && v > 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigitos[v % 36];
        v /= 36;
    }
    return out;
}

// Seconds from 2000-01-01 00:00:00 to the time (0 before it).
std::uint64_t segundos(const db::Timestamp& t) {
    using namespace std::chrono;
    const sys_days dia = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                        day{static_cast<unsigned>(t.day)}};
    const sys_days base = year_month_day{year{2000}, January, day{1}};
    // e.g. 2000-01-02 00:00:01 gives 1 day × 86400 + 1 = 86401.
    const auto s = (dia - base).count() * 86400LL + t.hour * 3600LL + t.minute * 60LL + t.second;
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// Signal 0 only probes the pid: any failure other than ESRCH, such as EPERM for another user's
// process, still counts as alive, so its rows are kept; a pid of 0 or less is never alive.
bool processoVivo(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

// One line of the station file: database name, process id and run key, separated by tabs.
struct Registro {
    std::string banco;
    long pid = 0;
    std::string chave;
};

// The file held locked while it is read and rewritten: runs of other programs of the station
// record theirs at the same time.
class ArquivoTravado {
public:
    explicit ArquivoTravado(const std::filesystem::path& arquivo) : arquivo_(arquivo) {
        std::error_code ec;
        std::filesystem::create_directories(arquivo.parent_path(), ec);
        // flock blocks until every other holder closes the file; if it can't be taken the
        // descriptor is closed and ok() is false, so callers leave the file alone.
        fd_ = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ArquivoTravado() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    ArquivoTravado(const ArquivoTravado&) = delete;
    ArquivoTravado& operator=(const ArquivoTravado&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Reads through a separate stream by path while the descriptor holds the lock; lines without
    // three fields or whose pid is not all digits are skipped, and the key takes the rest of the
    // line.
    std::vector<Registro> le() const {
        std::vector<Registro> out;
        std::ifstream in(arquivo_);
        std::string linha;
        while (std::getline(in, linha)) {
            std::istringstream campos(linha);
            Registro r;
            std::string pid;
            if (std::getline(campos, r.banco, '\t') && std::getline(campos, pid, '\t') &&
                std::getline(campos, r.chave) && !pid.empty() &&
                pid.find_first_not_of("0123456789") == std::string::npos)
                out.push_back({r.banco, std::stol(pid), r.chave});
        }
        return out;
    }

    // Truncates, then writes from offset 0 through the locked descriptor, looping on short writes
    // and stopping at the first failed one.
    void grava(const std::vector<Registro>& registros) const {
        std::string texto;
        for (const auto& r : registros) texto += r.banco + '\t' + std::to_string(r.pid) + '\t' + r.chave + '\n';
        if (::ftruncate(fd_, 0) != 0) return;
        std::size_t feito = 0;
        while (feito < texto.size()) {
            const auto n = ::pwrite(fd_, texto.data() + feito, texto.size() - feito, static_cast<off_t>(feito));
            if (n <= 0) return;
            feito += static_cast<std::size_t>(n);
        }
    }

private:
    std::filesystem::path arquivo_;
    int fd_ = -1;
};

} // namespace

std::string chave(const db::Timestamp& inicio, std::uint64_t transacao) {
    return base36(segundos(inicio), kLugaresTempo) + base36(transacao, kLugaresTransacao);
}

std::string limiteDeUmDia(const db::Timestamp& inicio) {
    const std::uint64_t s = segundos(inicio);
    // The zero transaction part makes every key whose time part is below s − 86400 sort under this
    // one; e.g. a start at 86401 s gives time part "000001", and a start within 2000's first day
    // gives all zeros.
    return base36(s > 86400 ? s - 86400 : 0, kLugaresTempo) + std::string(kLugaresTransacao, '0');
}

MemoriaDaEstacao::MemoriaDaEstacao(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}

std::filesystem::path MemoriaDaEstacao::arquivoPadrao() { return db::cacheFolder() / "laih29-execucoes"; }

std::vector<std::string> MemoriaDaEstacao::registra(const std::string& banco, const std::string& chave) {
    // Holding the lock across the read and the rewrite keeps concurrent runs of the station from
    // losing each other's entries; if the lock fails nothing is recorded and no keys come back.
    ArquivoTravado f(arquivo_);
    if (!f.ok()) return {};
    std::vector<Registro> ficam;
    std::vector<std::string> mortas;
    const long eu = static_cast<long>(::getpid());
    for (auto& r : f.le()) {
        // Only entries of the same database are judged, and this process's own are kept even if it
        // registered before.
        if (r.banco == banco && r.pid != eu && !processoVivo(r.pid)) mortas.push_back(r.chave);
        else ficam.push_back(std::move(r));
    }
    ficam.push_back({banco, eu, chave});
    f.grava(ficam);
    return mortas;
}

// Drops every entry of this database with this key, whatever its pid.
void MemoriaDaEstacao::esquece(const std::string& banco, const std::string& chave) {
    ArquivoTravado f(arquivo_);
    if (!f.ok()) return;
    std::vector<Registro> ficam;
    for (auto& r : f.le())
        if (r.banco != banco || r.chave != chave) ficam.push_back(std::move(r));
    f.grava(ficam);
}

Execucao::Execucao(db::Session& session, MemoriaDaEstacao memoria) : session_(session), memoria_(std::move(memoria)) {
    db::Timestamp inicio;
    {
        // One statement gives time, transaction and database name together, so the key and the
        // name the memory files it under come from the same server.
        auto rs = session_.query("select current_timestamp, current_transaction, m.mon$database_name from "
                                 "rdb$database cross join mon$database m");
        rs.next();
        inicio = rs.timestamp(0);
        chave_ = laih29::chave(inicio, static_cast<std::uint64_t>(rs.integer(1)));
        banco_ = util::trim(rs.text(2));
    }
    // Compares keys as text, which limiteDeUmDia builds to sort above every start more than a day
    // old.
    session_.exec("delete from TB_LAIH29 where LAIH29_TIMESTAMP < :limite", {{"limite", limiteDeUmDia(inicio)}});
    // Registration needs the key made above; the keys it returns belong to dead processes, so
    // their rows are deleted here.
    for (const auto& morta : memoria_.registra(banco_, chave_))
        session_.exec("delete from TB_LAIH29 where LAIH29_TIMESTAMP = :k", {{"k", morta}});
}

void Execucao::fecha() {
    // Rows go first and the entry after: a process that dies between the two still leaves its
    // entry for the station's next run.
    session_.exec("delete from TB_LAIH29 where LAIH29_TIMESTAMP = :k", {{"k", chave_}});
    memoria_.esquece(banco_, chave_);
}

} // namespace zav::reports::laih29
