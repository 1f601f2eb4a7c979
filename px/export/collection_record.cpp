#include "px/export/collection_record.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "host/common/shared_library.h"
#include "host/common/utf8.h"
#include "platform/cp437.h"

namespace px {

namespace {

constexpr std::size_t kSauceBytes = 128;
constexpr std::size_t kCommentBytes = 64;
// Room left in a name for the endings the export adds to it (".thumb.png",
// a "~N" that tells two alike apart, a temporary name's "." and ".partial").
constexpr std::size_t kMostNameBytes = 255 - 32;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A SAUCE text field: code page 437 up to the first zero byte, without the
// blanks that pad it.
std::string SauceText(const uint8_t* field, std::size_t length) {
    std::size_t end = 0;
    while (end < length && field[end] != 0) ++end;
    while (end > 0 && field[end - 1] == ' ') --end;
    std::string text;
    for (std::size_t i = 0; i < end; ++i) host::AppendUtf8(text, pc::Cp437ToUnicode(field[i]));
    return text;
}

void AppendJson(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    ~JsonObject() { out_ += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    std::string& Key(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        AppendJson(out_, key);
        out_ += ':';
        return out_;
    }
    void Text(std::string_view key, std::string_view value) { AppendJson(Key(key), value); }
    void Number(std::string_view key, uint64_t value) { Key(key) += std::to_string(value); }
    void Null(std::string_view key) { Key(key) += "null"; }
    void Bool(std::string_view key, bool value) { Key(key) += value ? "true" : "false"; }
    void TextOrNull(std::string_view key, std::string_view value) {
        if (value.empty()) Null(key);
        else Text(key, value);
    }

private:
    std::string& out_;
    bool first_ = true;
};

void AppendSauce(std::string& out, const SauceFields& sauce) {
    JsonObject object(out);
    object.Text("title", sauce.title);
    object.Text("author", sauce.author);
    object.Text("group", sauce.group);
    object.Text("date", sauce.date);
    object.Number("datatype", static_cast<uint64_t>(sauce.dataType));
    object.Number("filetype", static_cast<uint64_t>(sauce.fileType));
    for (int i = 0; i < 4; ++i) object.Number("tinfo" + std::to_string(i + 1), static_cast<uint64_t>(sauce.tinfo[i]));
    object.Number("flags", static_cast<uint64_t>(sauce.flags));
    object.Text("tinfos", sauce.tinfos);
    std::string& list = object.Key("comments");
    list += '[';
    for (std::size_t i = 0; i < sauce.comments.size(); ++i) {
        if (i > 0) list += ',';
        AppendJson(list, sauce.comments[i]);
    }
    list += ']';
}

// libcrypto, which libzip brings along, loaded only by a collection export.
struct Crypto {
    host::SharedLibrary library;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_Digest) digest = nullptr;
    bool tried = false;
};

Crypto& LoadedCrypto() {
    static Crypto crypto;
    if (!crypto.tried) {
        crypto.tried = true;
        std::string error;
        if (!crypto.library.Open("libcrypto.so.3", "libcrypto", error) ||
            !crypto.library.Find(crypto.sha256, "EVP_sha256", error) ||
            !crypto.library.Find(crypto.digest, "EVP_Digest", error)) {
            crypto.library.Close();
            crypto.sha256 = nullptr;
            crypto.digest = nullptr;
        }
    }
    return crypto;
}

}  // namespace

std::optional<SauceFields> ReadSauceFields(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kSauceBytes) return std::nullopt;
    const uint8_t* record = bytes.data() + bytes.size() - kSauceBytes;
    if (std::memcmp(record, "SAUCE", 5) != 0) return std::nullopt;
    SauceFields sauce;
    sauce.version = (record[5] - '0') * 10 + (record[6] - '0');
    sauce.title = SauceText(record + 7, 35);
    sauce.author = SauceText(record + 42, 20);
    sauce.group = SauceText(record + 62, 20);
    sauce.date = SauceText(record + 82, 8);
    sauce.fileSize = static_cast<uint32_t>(Word(record + 90) | Word(record + 92) << 16);
    sauce.dataType = record[94];
    sauce.fileType = record[95];
    for (int i = 0; i < 4; ++i) sauce.tinfo[i] = Word(record + 96 + 2 * i);
    sauce.flags = record[105];
    sauce.tinfos = SauceText(record + 106, 22);
    // The comment block before the record, when it is there whole.
    const std::size_t count = record[104];
    const std::size_t block = 5 + count * kCommentBytes;
    if (count > 0 && bytes.size() >= kSauceBytes + block) {
        const uint8_t* comments = record - block;
        if (std::memcmp(comments, "COMNT", 5) == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                sauce.comments.push_back(SauceText(comments + 5 + i * kCommentBytes, kCommentBytes));
            }
        }
    }
    return sauce;
}

std::string FormatOfName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Row {
        std::string_view extension, format;
    };
    static constexpr std::array<Row, 14> kFormats = {{
        {"ans", "ansi"}, {"ice", "ansi"}, {"asc", "ascii"}, {"nfo", "ascii"}, {"diz", "ascii"},
        {"txt", "ascii"}, {"bin", "bin"}, {"xb", "xbin"}, {"adf", "adf"}, {"idf", "idf"},
        {"tnd", "tundra"}, {"pcb", "pcboard"}, {"avt", "avatar"}, {"pcx", "pcx"},
    }};
    for (const Row& row : kFormats) {
        if (row.extension == extension) return std::string(row.format);
    }
    return {};
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    Crypto& crypto = LoadedCrypto();
    if (crypto.digest == nullptr) return {};
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    if (crypto.digest(bytes.data(), bytes.size(), digest.data(), &length, crypto.sha256(), nullptr) != 1 ||
        length != digest.size()) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

uint64_t PieceHash(std::string_view source, std::string_view member) {
    uint64_t hash = 0xcbf29ce484222325u;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    };
    for (const char c : source) add(static_cast<unsigned char>(c));
    add(0);
    for (const char c : member) add(static_cast<unsigned char>(c));
    return hash;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const int length = host::Utf8SequenceLength(static_cast<unsigned char>(text[i]));
        if (length > 0 && i + static_cast<std::size_t>(length) <= text.size()) {
            const std::string_view sequence = text.substr(i, static_cast<std::size_t>(length));
            if (host::DecodeUtf8(sequence) != U'\uFFFD' || sequence == "\xEF\xBF\xBD") {
                out += sequence;
                i += static_cast<std::size_t>(length);
                continue;
            }
        }
        out += "\xEF\xBF\xBD";
        ++i;
    }
    return out;
}

std::string SafeComponent(std::string_view name) {
    // A name too long keeps its ending (".ans") and loses the middle.
    constexpr std::size_t kEndingBytes = 16;
    if (name.size() > kMostNameBytes) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && name.size() - dot <= kEndingBytes && dot > 0) {
            std::string front = SafeComponent(name.substr(0, std::min(dot, kMostNameBytes - kEndingBytes - 1)));
            return front + "~" + SafeComponent(name.substr(dot));
        }
    }
    std::string safe;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const int length = host::Utf8SequenceLength(byte);
        if (length > 1 && i + static_cast<std::size_t>(length) <= name.size() &&
            (host::DecodeUtf8(name.substr(i, static_cast<std::size_t>(length))) != U'\uFFFD' ||
             name.substr(i, 3) == "\xEF\xBF\xBD")) {
            if (safe.size() + static_cast<std::size_t>(length) > kMostNameBytes) break;
            safe += name.substr(i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
            continue;
        }
        if (safe.size() + 1 > kMostNameBytes) break;
        const bool plain = length == 1 && byte >= 0x20 && byte != 0x7F && byte != '/' && byte != '\\';
        safe += plain ? static_cast<char>(byte) : '_';
        ++i;
    }
    if (safe.empty() || safe == "." || safe == "..") return "_";
    return safe;
}

std::string IndexLine(const PieceRecord& record) {
    std::string line;
    {
        JsonObject object(line);
        object.Text("source", ValidUtf8(record.source));
        if (record.member) object.Text("member", ValidUtf8(*record.member));
        else object.Null("member");
        object.Text("status", record.done ? "done" : "failed");
        if (!record.done) object.Text("reason", record.reason);
        object.TextOrNull("format", record.format);
        if (record.size) object.Number("size", *record.size);
        else object.Null("size");
        object.TextOrNull("sha256", record.sha256);
        if (record.sauce) AppendSauce(object.Key("sauce"), *record.sauce);
        else object.Null("sauce");
        if (record.done) {
            object.Number("columns", static_cast<uint64_t>(record.columns));
            object.Number("lines", static_cast<uint64_t>(record.lines));
            object.Number("width", static_cast<uint64_t>(record.width));
            object.Number("height", static_cast<uint64_t>(record.height));
            object.Bool("animated", record.animated);
            object.Text("picture", record.picture);
            object.TextOrNull("thumbnail", record.thumbnail);
        }
    }
    return line;
}

}  // namespace px
