/*
 * Stores mails durably in a maildir and offers the directory and file helpers this takes. A mail
 * gets a unique name, is written and synced under tmp/, is renamed into new/, and then new/ itself
 * is synced; store() reports success only after that last step. Failed system calls become
 * exceptions whose text comes from errno.
 */
#include "server/outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <random>
#include <stdexcept>

namespace lumesca::share_server {

namespace {

// Reads errno, so call it before anything else can change it.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Maildir names keep '/' and ':' out of the host part.
std::string maildirHost() {
    // The zeroed buffer and the length one short of it keep the name terminated even if
    // gethostname cuts it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    std::string host(name);
    for (char& c : host) {
        if (c == '/' || c == ':') c = '_';
    }
    return host.empty() ? "localhost" : host;
}

}  // namespace

void makeDirectory(const std::filesystem::path& path) {
    // EEXIST is accepted so that a directory made earlier, or by another process just now, is
    // fine. A plain file gives EEXIST too, which the next check catches. Mode 0700 applies only to
    // a directory created here.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", path);
    if (!std::filesystem::is_directory(path)) throw std::runtime_error("not a directory: " + path.string());
}

namespace {

void writeAll(int fd, const std::string& data, const std::filesystem::path& path) {
    std::size_t written = 0;
    while (written < data.size()) {
        // write may take less than it was offered: if 4 of 10 bytes go out, the next round offers
        // the remaining 6 from offset 4. An interrupted call wrote nothing and is repeated.
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot write", path);
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

void syncDirectory(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", path);
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced) fail("cannot sync", path);
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    // An empty file sets the fail bit on content, not on in, so it comes back as an empty string
    // and not as an error.
    content << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return content.str();
}

namespace {

// Writes the whole file and syncs it; removes it again when any step fails.
void writeSynced(const std::filesystem::path& path, const std::string& data) {
    // O_EXCL refuses a name that already exists, so no stored mail is ever overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create", path);
    try {
        writeAll(fd, data, path);
        if (fsync(fd) != 0) fail("cannot sync", path);
    } catch (...) {
        // The message was already built from errno when fail threw, so the cleanup cannot spoil
        // it.
        close(fd);
        unlink(path.c_str());
        throw;
    }
    if (close(fd) != 0) {
        unlink(path.c_str());
        fail("cannot close", path);
    }
}

}  // namespace

Outbox::Outbox(std::filesystem::path dir) : dir_(std::move(dir)), host_(maildirHost()) {
    // A bare name such as "mail" has no parent to create. Parents get the default permissions;
    // only the maildir and its subdirectories are made owner-only.
    if (dir_.has_parent_path()) std::filesystem::create_directories(dir_.parent_path());
    makeDirectory(dir_);
    for (const char* sub : {"tmp", "new", "cur"}) makeDirectory(dir_ / sub);
}

// The counter separates calls within one microsecond; time and the random number separate
// processes that reuse a pid. 250 ms past second 1700000000 gives a name starting
// "1700000000.M250000P".
std::string Outbox::uniqueName() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds);
    std::random_device random;
    return std::to_string(seconds.count()) + ".M" + std::to_string(micros.count()) + "P" +
           std::to_string(getpid()) + "Q" + std::to_string(++counter_) + "R" +
           std::to_string(random()) + "." + host_;
}

void Outbox::deliver(const Mail& mail) { store(mail.data); }

std::string Outbox::store(const std::string& data) {
    const std::string name = uniqueName();
    const std::filesystem::path staged = dir_ / "tmp" / name;
    const std::filesystem::path delivered = dir_ / "new" / name;
    writeSynced(staged, data);
    if (rename(staged.c_str(), delivered.c_str()) != 0) {
        // unlink may change errno, which fail needs from the rename.
        const int error = errno;
        unlink(staged.c_str());
        errno = error;
        fail("cannot move into", delivered);
    }
    // Without this a crash could undo the rename. If it throws, the mail is already visible in
    // new/.
    syncDirectory(dir_ / "new");
    return name;
}

std::optional<std::string> Outbox::writeProblem() const {
    // The pid and the counter keep simultaneous probes from meeting on one name, which O_EXCL
    // would report as a problem.
    const std::filesystem::path probe =
        dir_ / "tmp" / (".probe." + std::to_string(getpid()) + "." + std::to_string(probes_++));
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + (dir_ / "tmp").string() + ": " + std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return std::nullopt;
}

}  // namespace lumesca::share_server
