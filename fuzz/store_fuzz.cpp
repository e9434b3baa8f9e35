// The store reader: the input is written as NAME.json into a fresh data directory, opened,
// and every key read. Numbers, Booleans and their text must agree with the file; a file that
// is not a JSON object must be set aside byte for byte and read as empty; flush() must
// succeed and store what was read, so that opening again reads the same values.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/qt/services/qt_store.h"

namespace {

const char* const kName = "myMakeupProfile";

QDir& dataDir() {
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid(), "cannot make a temporary directory");
    static QDir qdir(dir.path());
    return qdir;
}

void emptyDir(QDir& dir) {
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(name);
}

struct Read {
    std::optional<double> number;
    std::optional<bool> boolean;
    std::optional<std::string> text;
    bool operator==(const Read&) const = default;
};

Read readKey(const lumesca::Store& store, const std::string& key) {
    return {store.number(key), store.boolean(key), store.text(key)};
}

// The text form of a number: plain digits for a whole one, else one that reads back the same.
bool textMatches(double value, const std::string& text) {
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (error != std::errc{} || end != text.data() + text.size() || back != value) return false;
    if (std::trunc(value) != value) return true;
    return text.find_first_not_of("-0123456789") == std::string::npos && !text.starts_with("-0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QDir& dir = dataDir();
    emptyDir(dir);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = dir.filePath(QString::fromLatin1(kName) + ".json");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "cannot write the input");
    }

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const bool usable = error.error == QJsonParseError::NoError && doc.isObject();
    const QJsonObject object = usable ? doc.object() : QJsonObject();

    lumesca::QtStoreProvider provider(dir.path().toStdString());
    std::unique_ptr<lumesca::Store> store = provider.open(kName);

    if (!usable) {
        // Set aside whole, under another name, and the store starts empty.
        const QStringList files = dir.entryList(QDir::Files);
        FUZZ_CHECK(files.size() == 1 && files[0].startsWith(QString::fromLatin1(kName) + ".json.corrupt-"),
                   files.join(' ').toStdString());
        QFile aside(dir.filePath(files[0]));
        FUZZ_CHECK(aside.open(QIODevice::ReadOnly) && aside.readAll() == bytes, "the unusable file changed");
    }

    std::vector<std::pair<std::string, Read>> reads;
    // A key that is not valid Unicode (a lone surrogate escape, which the store never writes)
    // has no UTF-8 name to ask for, and Qt 6.4 then looks up the keys of a reparsed object
    // in another order: the values are only compared again when every key is sound.
    bool soundKeys = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (QString::fromStdString(key) != it.key()) {
            soundKeys = false;
            continue;
        }
        const QJsonValue value = it.value();
        const Read read = readKey(*store, key);
        FUZZ_CHECK(read.number.has_value() == value.isDouble(), key);
        FUZZ_CHECK(read.boolean.has_value() == value.isBool(), key);
        FUZZ_CHECK(read.text.has_value() == (value.isDouble() || value.isBool()), key);
        if (read.number) {
            FUZZ_CHECK(*read.number == value.toDouble() && std::isfinite(*read.number), key);
            FUZZ_CHECK(textMatches(*read.number, *read.text), key + " reads as " + *read.text);
        }
        if (read.boolean) FUZZ_CHECK(*read.text == (*read.boolean ? "true" : "false"), key);
        reads.emplace_back(key, read);
    }

    FUZZ_CHECK(store->flush(), "flush failed");
    store.reset();
    const std::unique_ptr<lumesca::Store> again = provider.open(kName);
    if (soundKeys) {
        for (const auto& [key, read] : reads) FUZZ_CHECK(readKey(*again, key) == read, key);
    }
    // Nothing left over from the save beside the file itself (and the file set aside).
    FUZZ_CHECK(!QFile::exists(path + ".tmp"), "temporary file left behind");
    return 0;
}
