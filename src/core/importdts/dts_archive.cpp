#include "importdts/dts_archive.hpp"

#include "db/charset.hpp"
#include "db/connection.hpp"
#include "db/lock_folder.hpp"

#include <zip.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace zav::importdts {

std::string remessaName(const fs::path& archive) { return archive.filename().string(); }

// Positions count characters as the database stores them (one byte each), not UTF-8 bytes.
std::string archiveMonth(std::string_view remessa) {
    const std::string bytes = db::utf8ToCp1252(remessa);
    if (bytes.size() < 12) return {};
    return db::cp1252ToUtf8(bytes.substr(11, 6));
}

std::string archiveMunicipality(std::string_view remessa) {
    const std::string bytes = db::utf8ToCp1252(remessa);
    if (bytes.size() < 3) return {};
    return db::cp1252ToUtf8(bytes.substr(2, 6));
}

std::string memberName(const fs::path& archive) { return archive.stem().string() + ".GDB"; }

bool storableRemessaName(std::string_view remessa) {
    if (remessa.empty()) return false;
    // A character the single-byte set lacks, a control character or a broken UTF-8 sequence.
    if (!db::unstorableName(remessa, "").empty()) return false;
    return db::utf8ToCp1252(remessa).size() <= 21;
}

std::string passwordFromHex(std::string_view hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) throw zav::Error("Senha dos arquivos DTS inválida na configuração (número ímpar de dígitos).");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) throw zav::Error("Senha dos arquivos DTS inválida na configuração (dígito não hexadecimal).");
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

namespace {

std::string zipErrorText(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

// Closes the archive on every path out.
struct ZipArchive {
    zip_t* za = nullptr;
    ~ZipArchive() {
        if (za) zip_discard(za);
    }
};

struct OutputFile {
    int fd = -1;
    fs::path path;
    bool keep = false;
    ~OutputFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
};

constexpr const char* kFolderPrefix = "zavdts-dts-";
constexpr const char* kLockName = ".em-uso";

// Removes the extraction folders that imports killed before their clean-up left behind (each
// holds a copy of a month's patient data). A folder in use is locked by its import for as long
// as the import lives, and the lock goes with the process however it ends, so a folder whose
// lock can be taken belongs to nobody. A folder of another user cannot be opened and is left.
void sweepLeftFolders(const fs::path& base) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        if (folder.filename().string().rfind(kFolderPrefix, 0) != 0 || !it->is_directory(ec)) continue;
        const int fd = ::open((folder / kLockName).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // No lock file: made and left within the instant between folder and lock, or by a
            // program before folders were locked. Gone after an hour either way.
            const auto age = fs::file_time_type::clock::now() - fs::last_write_time(folder, ec);
            if (!ec && age > std::chrono::hours(1) && ::access(folder.c_str(), W_OK) == 0) fs::remove_all(folder, ec);
            ec.clear();
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(folder, ec);
        ::close(fd);
        ec.clear();
    }
}

fs::path makePrivateFolder(const fs::path& root, int& lockFd) {
    std::error_code ec;
    const fs::path base = root.empty() ? fs::temp_directory_path(ec) : root;
    if (ec) throw ExtractError("Pasta temporária indisponível: " + ec.message());
    fs::create_directories(base, ec);
    sweepLeftFolders(base);
    std::string templ = (base / (std::string(kFolderPrefix) + "XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))  // mkdtemp makes it owner-only (0700)
        throw ExtractError("Não foi possível criar a pasta temporária em " + base.string() + ": " + std::strerror(errno));
    const fs::path folder(buf.data());
    lockFd = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0) {
        const int e = errno;
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
        fs::remove_all(folder, ec);
        throw ExtractError("Não foi possível criar a pasta temporária em " + base.string() + ": " + std::strerror(e));
    }
    return folder;
}

} // namespace

void extractMember(const fs::path& archive, const fs::path& target, const ArchiveOptions& options) {
    const std::string member = memberName(archive);
    int err = 0;
    ZipArchive zip;
    zip.za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!zip.za && err == ZIP_ER_NOZIP)
        throw ExtractError(std::string(kNaoEArquivoDts) + " (não é um arquivo zip)", zipErrorText(err));
    if (!zip.za) throw ExtractError("Arquivo " + archive.filename().string() + " ilegível: " + zipErrorText(err));

    // The member is looked up by the name the archive's own name dictates; names inside the
    // archive never become paths on this computer.
    const zip_int64_t index = zip_name_locate(zip.za, member.c_str(), ZIP_FL_NOCASE);
    if (index < 0) throw ExtractError(std::string(kNaoEArquivoDts) + " (o zip não contém " + member + ")");

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw ExtractError("Tamanho de " + member + " ilegível: " + zip_strerror(zip.za));

    // Both refusals come before a byte is written: a small archive may declare, honestly, a
    // member of gigabytes.
    if (st.size > options.maxMemberBytes)
        throw ExtractError("O arquivo " + member + " declara " + std::to_string(st.size) +
                           " bytes, mais que o limite de " + std::to_string(options.maxMemberBytes) +
                           " bytes de um banco de dados DTS (muito maior que o de qualquer mês); arquivo recusado.");
    std::error_code ec;
    const std::uintmax_t freeBytes =
        options.freeSpace ? options.freeSpace(target.parent_path()) : fs::space(target.parent_path(), ec).available;
    if (ec) throw ExtractError("Espaço livre da pasta temporária ilegível: " + ec.message());
    // The extracted copy, and as much again for what the engine writes while the upgrade works on it.
    if (freeBytes / 2 < st.size)
        throw ExtractError("Espaço insuficiente na pasta temporária para extrair " + member + ": ele declara " +
                           std::to_string(st.size) + " bytes, a importação precisa do dobro (" +
                           std::to_string(2 * st.size) + ") e há " + std::to_string(freeBytes) + " livres em " +
                           target.parent_path().string());

    zip_file_t* zf = zip_fopen_index_encrypted(zip.za, static_cast<zip_uint64_t>(index), 0, options.password.c_str());
    if (!zf) throw ExtractError("Não foi possível abrir " + member + ": " + zip_strerror(zip.za));

    OutputFile out;
    out.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd < 0) {
        const int e = errno;
        zip_fclose(zf);
        throw ExtractError("Não foi possível criar " + target.string() + ": " + std::strerror(e));
    }
    out.path = target;

    std::vector<char> buf(1 << 16);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) {
            const std::string why = zip_file_strerror(zf);
            zip_fclose(zf);
            throw ExtractError("Erro ao ler " + member + ": " + why);
        }
        if (n == 0) break;
        // A member that inflates beyond the size its archive declares is refused at once,
        // before it can fill the disk.
        if (total + static_cast<zip_uint64_t>(n) > st.size) {
            zip_fclose(zf);
            throw ExtractError("O arquivo " + member + " descompacta além dos " + std::to_string(st.size) +
                               " bytes declarados no arquivo DTS; arquivo recusado.");
        }
        const char* p = buf.data();
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            const ssize_t w = ::write(out.fd, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                const int e = errno;
                zip_fclose(zf);
                throw ExtractError("Erro ao gravar " + target.string() + ": " + std::strerror(e));
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
        total += static_cast<zip_uint64_t>(n);
    }
    // A wrong password may pass the one-byte check and yield garbage; the checksum verdict
    // comes only when the member is closed.
    const int closeErr = zip_fclose(zf);
    if (closeErr != 0) throw ExtractError("Erro ao ler " + member + ": " + zipErrorText(closeErr));
    if (total != st.size) throw ExtractError("Conteúdo incompleto de " + member);
    if (::fsync(out.fd) != 0 || ::close(out.fd) != 0) {
        out.fd = -1;
        throw ExtractError("Erro ao gravar " + target.string() + ": " + std::strerror(errno));
    }
    out.fd = -1;
    out.keep = true;
}

OpenedDts::OpenedDts(const fs::path& archive, const ArchiveOptions& options) {
    folder_ = makePrivateFolder(options.tempRoot, lockFd_);
    file_ = folder_ / "dts.gdb";
    try {
        extractMember(archive, file_, options);
    } catch (...) {
        close();
        throw;
    }
    db::ConnectParams params;
    params.database = file_.string();
    db::locks::markPrivate(params.database);  // the extracted copy is this process's alone
    params.user = options.dbUser;
    params.password = options.dbPassword;
    params.charset = "WIN1252";
    try {
        session_ = std::make_unique<db::Session>(params);
    } catch (const zav::Error& e) {
        close();
        throw OpenError(e.what());
    }
}

OpenedDts::~OpenedDts() { close(); }

void OpenedDts::close() {
    if (session_) {
        try {
            session_->transaction().rollback();
        } catch (...) {
            // The work on the extracted copy is thrown away with the file.
        }
        session_.reset();
    }
    if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace zav::importdts
