#include "platform/qt/services/qt_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace lumesca {
namespace {

// A name must not reach outside the data directory.
void checkStoreName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw std::invalid_argument("store name must be a plain file name: \"" + name + "\"");
}

// Whole numbers as plain digits, whatever their size; others in the shortest form that
// reads back as the same double.
std::string formatNumber(double value) {
    if (value == 0) return "0";  // also -0
    std::array<char, 400> buffer{};
    const bool whole = std::trunc(value) == value;
    const auto result = whole ? std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed)
                              : std::to_chars(buffer.begin(), buffer.end(), value);
    return std::string(buffer.begin(), result.ptr);
}

// Another name for the unusable file: NAME.json.corrupt-YYYYMMDD-HHMMSS, then -2, -3...
QString asideName(const QString& path) {
    const QString base = path + ".corrupt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + "-" + QString::number(n);
    return candidate;
}

struct Loaded {
    QJsonObject values;
    // False when an unusable file could not be set aside: it must not be overwritten.
    bool writable = true;
};

// Qt 6.4 can misplace keys when it parses an object that holds a key which is not valid
// Unicode (a lone surrogate escape, which the store never writes): lookups of the other
// keys then miss. Inserted one by one, every key is found again.
QJsonObject reinserted(const QJsonObject& parsed) {
    QJsonObject object;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) object.insert(it.key(), it.value());
    return object;
}

// The stored object; an unusable file is set aside and reads as empty.
Loaded loadObject(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return {};
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) return {reinserted(doc.object())};
    }
    return {QJsonObject(), QDir().rename(path, asideName(path))};
}

// --- Durable replacement. QSaveFile would not sync the directory, so plain POSIX. ---

bool ensureDirectory(const QString& dir) {
    const QFileInfo info(dir);
    if (info.isDir()) return true;
    if (info.exists()) return false;
    const QString parent = info.absolutePath();
    return QDir().mkpath(parent) &&
           QDir(parent).mkdir(info.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

bool writeSynced(const std::string& path, const QByteArray& bytes) {
    ::unlink(path.c_str());  // a leftover from an interrupted save
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

bool syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool replaceDurably(const QString& dir, const QString& path, const QByteArray& bytes) {
    if (!ensureDirectory(dir)) return false;
    const std::string target = QFile::encodeName(path).toStdString();
    const std::string temp = target + ".tmp";
    if (!writeSynced(temp, bytes) || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return syncDirectory(QFile::encodeName(dir).toStdString());
}

class QtStore : public Store {
public:
    QtStore(QString dir, QString path) : dir_(std::move(dir)), path_(std::move(path)) {
        auto loaded = loadObject(path_);
        values_ = std::move(loaded.values);
        writable_ = loaded.writable;
    }

    std::optional<double> number(const std::string& key) const override {
        const QJsonValue v = value(key);
        return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    }

    std::optional<bool> boolean(const std::string& key) const override {
        const QJsonValue v = value(key);
        return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
    }

    std::optional<std::string> text(const std::string& key) const override {
        const QJsonValue v = value(key);
        if (v.isBool()) return v.toBool() ? "true" : "false";
        if (v.isDouble()) return formatNumber(v.toDouble());
        return std::nullopt;
    }

    void setNumber(const std::string& key, double value) override {
        // JSON has no form for NaN or infinity.
        if (!std::isfinite(value)) throw std::invalid_argument("store values must be finite: " + key);
        values_[QString::fromStdString(key)] = value;
    }

    void setBoolean(const std::string& key, bool value) override { values_[QString::fromStdString(key)] = value; }

    void clear() override { values_ = QJsonObject(); }

    bool flush() override {
        return writable_ && replaceDurably(dir_, path_, QJsonDocument(values_).toJson(QJsonDocument::Compact));
    }

private:
    // Values of other types (written by something else) are kept but never read.
    QJsonValue value(const std::string& key) const { return values_.value(QString::fromStdString(key)); }

    QString dir_;
    QString path_;
    QJsonObject values_;
    bool writable_ = true;
};

}  // namespace

QtStoreProvider::QtStoreProvider(std::string dataDir) : dataDir_(std::move(dataDir)) {
    if (dataDir_.empty()) throw std::invalid_argument("the store needs a data directory");
}

std::unique_ptr<Store> QtStoreProvider::open(const std::string& name) {
    checkStoreName(name);
    const QString dir = QString::fromStdString(dataDir_);
    return std::make_unique<QtStore>(dir, dir + "/" + QString::fromStdString(name) + ".json");
}

}  // namespace lumesca
