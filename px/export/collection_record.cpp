/*
 * Turns what is known about one exported piece into a line of JSON and back, and supplies the
 * values that go into it: SAUCE fields, SHA-256, time stamps, endings, keys and output names.
 * Writing goes through JsonObject, which appends straight to one string. Reading goes in two
 * steps: JsonReader builds a tree of Json values, then ReadRecord and its helpers check each
 * field's kind and range through LineFields. The writers and readers share no table of keys, so a
 * key changed in one must be changed in the other. The one state kept between calls is the
 * libcrypto handle that Sha256Hex loads on first use.
 */
#include "px/export/collection_record.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/common/shared_library.h"
#include "host/common/json_text.h"
#include "host/common/utf8.h"
#include "px/formats/piece.h"
#include "platform/cp437.h"

namespace px {

namespace {

constexpr std::size_t kSauceBytes = 128;
constexpr std::size_t kCommentBytes = 64;
// Room left in a name for the endings the export adds to it (".thumb.png",
// a "~N" that tells two alike apart, a temporary name's "." and ".partial").
constexpr std::size_t kMostNameBytes = 255 - 32;

// Low byte first, whatever the machine's own order: the bytes 50 01 in hexadecimal give 0x0150,
// which is 336.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A SAUCE text field: code page 437 up to the first zero byte, without the
// blanks that pad it.
std::string SauceText(const uint8_t* field, std::size_t length) {
    // The zero byte is looked for first and the blanks are trimmed back from there, so "AB  "
    // followed by a zero and leftover bytes gives "AB". Leading blanks stay.
    std::size_t end = 0;
    while (end < length && field[end] != 0) ++end;
    while (end > 0 && field[end - 1] == ' ') --end;
    std::string text;
    for (std::size_t i = 0; i < end; ++i) host::AppendUtf8(text, pc::Cp437ToUnicode(field[i]));
    return text;
}

// One JSON object written in place: the constructor opens the brace and the destructor closes it,
// so the object is complete only once its scope ends. A nested object works on the same string and
// must be destroyed before the outer one takes its next key.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    ~JsonObject() { out_ += '}'; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Writes the comma, where one is due, and the key, then hands back the output for the value.
    // The caller must append exactly one JSON value to it before the next key, or the line no
    // longer parses.
    std::string& Key(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        host::AppendJsonString(out_, key);
        out_ += ':';
        return out_;
    }
    void Text(std::string_view key, std::string_view value) { host::AppendJsonString(Key(key), value); }
    void Number(std::string_view key, uint64_t value) { Key(key) += std::to_string(value); }
    void Null(std::string_view key) { Key(key) += "null"; }
    void Bool(std::string_view key, bool value) { Key(key) += value ? "true" : "false"; }
    // Folds empty and absent into null. LineFields::Text turns null back into an empty string, so
    // the round trip loses nothing.
    void TextOrNull(std::string_view key, std::string_view value) {
        if (value.empty()) Null(key);
        else Text(key, value);
    }

private:
    std::string& out_;
    bool first_ = true;
};

// The numbers go out unsigned, which suits fields that ReadSauceFields fills from single bytes and
// 16-bit words. The version and fileSize fields are not put in the line, so ReadSauce leaves them
// at 0.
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
    // JsonObject has no call for lists, so the brackets and commas are written by hand into the
    // string that Key returns.
    std::string& list = object.Key("comments");
    list += '[';
    for (std::size_t i = 0; i < sauce.comments.size(); ++i) {
        if (i > 0) list += ',';
        host::AppendJsonString(list, sauce.comments[i]);
    }
    list += ']';
}

// libcrypto, which libzip brings along, loaded only by a collection export.
struct Crypto {
    // The two pointers below point into this library, so it has to stay open for as long as they
    // may be called.
    host::SharedLibrary library;
    // decltype takes the signature from the OpenSSL header without using the function itself, so
    // this needs no linking against libcrypto.
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_Digest) digest = nullptr;
    // Set before the first attempt, whatever comes of it, so a machine without the library pays
    // for one failed load and not for one per piece.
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
            // Either both pointers are set or neither is. A library that has only one of the two
            // functions counts as not there, which lets Sha256Hex test the digest pointer alone.
            crypto.library.Close();
            crypto.sha256 = nullptr;
            crypto.digest = nullptr;
        }
    }
    return crypto;
}


// ---- The lines read back: a JSON value of the few kinds the lines hold.

struct Json {
    enum class Kind { Null, False, True, Number, Text, List, Object };
    Kind kind = Kind::Null;
    uint64_t number = 0;
    std::string text;
    // A list's items, or an object's values with their keys.
    std::vector<Json> items;
    // Runs parallel to items: keys[i] names items[i]. A list leaves it empty, so Field finds
    // nothing in a list.
    std::vector<std::string> keys;

    // A search from the front, fine for the few dozen keys of a line. The pointer returned is good
    // only until items changes.
    const Json* Field(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) return &items[i];
        }
        return nullptr;
    }
};

// Objects, lists, texts, whole numbers from 0 and the three words: what
// IndexLine writes, nested no deeper than it nests.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The value must fill the whole text but for blanks around it, so two objects run together on
    // one line are refused. On false the value may be partly filled.
    bool Whole(Json& value) {
        if (!Value(value, 0)) return false;
        Space();
        return at_ == text_.size();
    }

private:
    // Bounds the recursion, so that a damaged line of many opening brackets cannot exhaust the
    // stack. The outermost value has depth 0. The deepest thing IndexLine writes, a SAUCE comment
    // inside its list, has depth 3.
    static constexpr int kDeepest = 8;

    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }

    // Moves on only when the word matches. It does not look at what follows: "nullx" passes here
    // and fails in the caller, which finds an "x" where a comma, a bracket or the end must be.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // Chooses by the first character, which Object, List and Text then step over themselves.
    // Whatever is none of the known openings goes to Number, which fails when it finds no digit.
    bool Value(Json& value, int depth) {
        Space();
        if (at_ >= text_.size() || depth > kDeepest) return false;
        const char c = text_[at_];
        if (c == '{') return Object(value, depth);
        if (c == '[') return List(value, depth);
        if (c == '"') {
            value.kind = Json::Kind::Text;
            return Text(value.text);
        }
        // The comma operator sets the kind first, then returns whether the whole word is there.
        if (c == 'n') return value.kind = Json::Kind::Null, Word("null");
        if (c == 't') return value.kind = Json::Kind::True, Word("true");
        if (c == 'f') return value.kind = Json::Kind::False, Word("false");
        value.kind = Json::Kind::Number;
        return Number(value.number);
    }

    bool Object(Json& value, int depth) {
        value.kind = Json::Kind::Object;
        ++at_;
        Space();
        // An empty object is accepted only here. After a comma the loop insists on a quote, so a
        // trailing comma as in {"a":1,} is refused.
        if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
        for (;;) {
            Space();
            std::string key;
            if (at_ >= text_.size() || text_[at_] != '"' || !Text(key)) return false;
            Space();
            if (at_ >= text_.size() || text_[at_++] != ':') return false;
            if (value.Field(key) != nullptr) return false;  // none is written twice
            // The key and its value slot are added together, which keeps keys and items the same
            // length. The reference to the new slot stays good during the nested call, since that
            // call grows only the slot's own vectors.
            value.keys.push_back(std::move(key));
            value.items.emplace_back();
            if (!Value(value.items.back(), depth + 1)) return false;
            Space();
            if (at_ >= text_.size()) return false;
            const char next = text_[at_++];
            if (next == '}') return true;
            if (next != ',') return false;
        }
    }

    bool List(Json& value, int depth) {
        value.kind = Json::Kind::List;
        ++at_;
        Space();
        if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
        for (;;) {
            // A slot is added before its value is read, so a failed list may hold one unfinished
            // item. In [1,] the bracket after the comma reaches Number and fails there.
            value.items.emplace_back();
            if (!Value(value.items.back(), depth + 1)) return false;
            Space();
            if (at_ >= text_.size()) return false;
            const char next = text_[at_++];
            if (next == ']') return true;
            if (next != ',') return false;
        }
    }

    bool Hex4(uint32_t& code) {
        // at_ never passes the end of the text, so this subtraction cannot wrap, as at_ + 4
        // compared the other way round could not overflow in practice either.
        if (text_.size() - at_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    // Starts on the opening quote and appends the decoded text to out, without clearing it first.
    // Raw bytes are copied as they stand and not checked for UTF-8, which is why ReadRecord checks
    // the names afterwards.
    bool Text(std::string& out) {
        ++at_;
        while (at_ < text_.size()) {
            // The characters up to the next quote or escape, in one go.
            std::size_t plain = at_;
            while (plain < text_.size() && text_[plain] != '"' && text_[plain] != '\\' &&
                   static_cast<unsigned char>(text_[plain]) >= 0x20) {
                ++plain;
            }
            out.append(text_.substr(at_, plain - at_));
            at_ = plain;
            // The text ran out before a closing quote, as in a line cut short in the middle of a
            // string.
            if (at_ >= text_.size()) return false;
            const char c = text_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"': case '\\': case '/': out += escaped; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low = 0;
                        if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // A character beyond U+FFFF comes as two escapes, each carrying ten bits.
                        // For D83D and DE00: 0x3D << 10 is 0xF400, plus 0x200, plus 0x10000, gives
                        // U+1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        // The second half of a pair with no first half before it stands for no
                        // character.
                        return false;
                    }
                    host::AppendUtf8(out, static_cast<char32_t>(code));
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool Number(uint64_t& number) {
        const std::size_t first = at_;
        number = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const auto digit = static_cast<uint64_t>(text_[at_] - '0');
            // Asks before multiplying whether the result still fits. With 1844674407370955161 read
            // so far, a digit 5 gives exactly UINT64_MAX and passes, while a 6 lowers the limit to
            // 1844674407370955160 and is refused.
            if (number > (UINT64_MAX - digit) / 10) return false;
            number = number * 10 + digit;
            ++at_;
        }
        // No leading zeros, no sign, fraction or exponent: none is written.
        return at_ > first && !(text_[first] == '0' && at_ - first > 1);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Bytes as text that is ASCII alone: the printable characters but "%" as
// they are, every other byte as "%" and two capital hexadecimal digits.
std::string PercentBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The blank is left out of the plain range as well, so "a b%" becomes "a%20b%25". With "%"
        // itself escaped, each "%" in the result starts an escape and FromPercent can undo it
        // without doubt.
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

// The inverse of PercentBytes, and as narrow: small hexadecimal digits are refused. On false,
// bytes holds what was decoded up to the fault in the text.
bool FromPercent(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // An escape needs three characters from i on. In "a%4" only two are left at the "%", so it
        // is refused before the loop below could read past the end.
        if (text.size() - i < 3) return false;
        unsigned value = 0;
        for (std::size_t k = i + 1; k <= i + 2; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes += static_cast<char>(value);
        // Skips the two digits; the loop's own step skips the "%".
        i += 2;
    }
    return true;
}

// ReadSettings requires each flag and number written here, so a setting added to both makes lines
// from before the change unreadable unless its reader allows for a missing key.
void AppendSettings(std::string& out, const ExportSettings& settings) {
    JsonObject object(out);
    object.Text("version", settings.version);
    object.Bool("nine_dot", settings.nineDot);
    object.Bool("follow_sauce", settings.followSauce);
    object.Bool("blink", settings.blink);
    object.Number("columns_set", static_cast<uint64_t>(settings.columns));
    object.TextOrNull("ice_set", settings.ice);
    object.TextOrNull("font_set", settings.font);
    object.Bool("aspect", settings.aspect);
    object.Number("thumbnails", static_cast<uint64_t>(settings.thumbnails));
}

void AppendStamp(std::string& out, const FileStamp& stamp) {
    JsonObject object(out);
    object.Number("size", stamp.size);
    object.Text("mtime", stamp.modified);
}

// The fields of a line as IndexLine writes them, each of its kind.
class LineFields {
public:
    // Keeps a reference, so the Json object has to outlive this reader.
    explicit LineFields(const Json& object) : object_(object) {}

    // A text, or "" for null or no field at all.
    bool Text(std::string_view key, std::string& out) const {
        out.clear();
        const Json* value = object_.Field(key);
        if (value == nullptr || value->kind == Json::Kind::Null) return true;
        if (value->kind != Json::Kind::Text) return false;
        out = value->text;
        return true;
    }
    // Strict where Text is lenient: a missing or null number is a failure, and out is then left
    // alone. The default limit lets callers narrow the result to 32 bits without loss; a file size
    // has to pass UINT64_MAX.
    bool Number(std::string_view key, uint64_t& out, uint64_t most = UINT32_MAX) const {
        const Json* value = object_.Field(key);
        if (value == nullptr || value->kind != Json::Kind::Number || value->number > most) return false;
        out = value->number;
        return true;
    }
    bool Int(std::string_view key, int& out) const {
        uint64_t number = 0;
        if (!Number(key, number, INT32_MAX)) return false;
        out = static_cast<int>(number);
        return true;
    }
    bool Flag(std::string_view key, bool& out) const {
        const Json* value = object_.Field(key);
        if (value == nullptr || (value->kind != Json::Kind::True && value->kind != Json::Kind::False)) return false;
        out = value->kind == Json::Kind::True;
        return true;
    }
    // No upper limit here, unlike Number, since the optional fields are sizes of files.
    bool OptionalNumber(std::string_view key, std::optional<uint64_t>& out) const {
        out.reset();
        const Json* value = object_.Field(key);
        if (value == nullptr || value->kind == Json::Kind::Null) return true;
        if (value->kind != Json::Kind::Number) return false;
        out = value->number;
        return true;
    }
    // Gives nullptr both for a missing field and for one of another kind. Callers ask IsNull next
    // to tell "none" from a malformed line.
    const Json* Object(std::string_view key) const {
        const Json* value = object_.Field(key);
        return value != nullptr && value->kind == Json::Kind::Object ? value : nullptr;
    }
    bool IsNull(std::string_view key) const {
        const Json* value = object_.Field(key);
        return value == nullptr || value->kind == Json::Kind::Null;
    }

private:
    const Json& object_;
};

// The texts may be missing and then read as empty, which means the piece's own setting for ice and
// font. Flags and numbers must be there.
bool ReadSettings(const Json& object, ExportSettings& settings) {
    const LineFields fields(object);
    return fields.Text("version", settings.version) && fields.Flag("nine_dot", settings.nineDot) &&
           fields.Flag("follow_sauce", settings.followSauce) && fields.Flag("blink", settings.blink) &&
           fields.Int("columns_set", settings.columns) && fields.Text("ice_set", settings.ice) &&
           fields.Text("font_set", settings.font) && fields.Flag("aspect", settings.aspect) &&
           fields.Int("thumbnails", settings.thumbnails);
}

bool ReadSauce(const Json& object, SauceFields& sauce) {
    const LineFields fields(object);
    if (!fields.Text("title", sauce.title) || !fields.Text("author", sauce.author) || !fields.Text("group", sauce.group) ||
        !fields.Text("date", sauce.date) || !fields.Int("datatype", sauce.dataType) ||
        !fields.Int("filetype", sauce.fileType) || !fields.Int("flags", sauce.flags) ||
        !fields.Text("tinfos", sauce.tinfos)) {
        return false;
    }
    // The keys are tinfo1 to tinfo4 for the array's indices 0 to 3, as AppendSauce writes them.
    for (int i = 0; i < 4; ++i) {
        if (!fields.Int("tinfo" + std::to_string(i + 1), sauce.tinfo[i])) return false;
    }
    const Json* comments = object.Field("comments");
    if (comments == nullptr || comments->kind != Json::Kind::List) return false;
    for (const Json& comment : comments->items) {
        if (comment.kind != Json::Kind::Text) return false;
        sauce.comments.push_back(comment.text);
    }
    return true;
}

// Size and time are both needed, since the two together decide whether a file on disk is still the
// one named. A stamp without a time is refused.
bool ReadStamp(const Json* object, FileStamp& stamp) {
    if (object == nullptr || object->kind != Json::Kind::Object) return false;
    const LineFields fields(*object);
    return fields.Number("size", stamp.size, UINT64_MAX) && fields.Text("mtime", stamp.modified) &&
           !stamp.modified.empty();
}

// A picture must come with its stamp, and a thumbnail either with its stamp or not at all. A line
// that has null for the picture's stamp, or a thumbnail's stamp but no thumbnail, is refused.
bool ReadOutputs(const Json& line, PieceRecord& record) {
    const LineFields fields(line);
    if (!fields.Text("picture", record.picture) || record.picture.empty() || !fields.Text("thumbnail", record.thumbnail))
        return false;
    record.pictureFile.emplace();
    if (!ReadStamp(line.Field("picture_file"), *record.pictureFile)) return false;
    if (record.thumbnail.empty()) return fields.IsNull("thumbnail_file");
    record.thumbnailFile.emplace();
    return ReadStamp(line.Field("thumbnail_file"), *record.thumbnailFile);
}

bool ReadRecord(const Json& line, PieceRecord& record) {
    if (line.kind != Json::Kind::Object) return false;
    // Starts from a fresh record, so nothing of a record used for an earlier line shows through
    // where this line has no field.
    record = PieceRecord();
    const LineFields fields(line);
    std::string text;
    // The names: their bytes, where the text alone would lose them.
    if (!fields.Text("source", record.source) || record.source.empty() || !host::IsValidUtf8(record.source)) return false;
    if (!fields.Text("source_bytes", text)) return false;
    // The readable name is taken first and replaced by the exact bytes when the line has them.
    // IndexLine adds source_bytes only for a name that is no UTF-8, so in other lines the text is
    // the name itself.
    if (!text.empty() && !FromPercent(text, record.source)) return false;
    // A null or missing member means a file of its own, and record.member stays unset. The later
    // choice between the file's and the pack's time keys rests on this.
    if (!fields.IsNull("member")) {
        if (!fields.Text("member", text) || !host::IsValidUtf8(text)) return false;
        record.member = text;
        if (!fields.Text("member_bytes", text)) return false;
        if (!text.empty() && !FromPercent(text, record.memberStored)) return false;
    }
    std::string status;
    if (!fields.Text("status", status) || (status != "done" && status != "failed" && status != "gone")) return false;
    record.done = status == "done";
    record.gone = status == "gone";
    if (!fields.Text("reason", record.reason) || !fields.Text("format", record.format) ||
        !fields.OptionalNumber("size", record.size) || !fields.Text("sha256", record.sha256)) {
        return false;
    }
    // The same two fields, modified and changed, hold the pack's times for a member and the file's
    // own times otherwise. The keys differ, so the line shows which is meant.
    if (record.member) {
        if (!fields.Text("pack_mtime", record.modified) || !fields.Text("pack_ctime", record.changed) ||
            !fields.OptionalNumber("pack_size", record.packSize))
            return false;
    } else if (!fields.Text("mtime", record.modified) || !fields.Text("ctime", record.changed)) {
        return false;
    }
    if (const Json* sauce = fields.Object("sauce")) {
        record.sauce.emplace();
        if (!ReadSauce(*sauce, *record.sauce)) return false;
    } else if (!fields.IsNull("sauce")) {
        return false;
    }
    if (!record.done && !record.gone) {
        // The outputs an earlier drawing left, when there are any.
        if (fields.IsNull("picture")) return true;
        return ReadOutputs(line, record);
    }

    const Json* settings = fields.Object("settings");
    record.settings.emplace();
    if (settings == nullptr || !ReadSettings(*settings, *record.settings)) return false;
    if (!fields.Int("columns", record.columns) || !fields.Int("lines", record.lines) ||
        !fields.Int("width", record.width) || !fields.Int("height", record.height) ||
        !fields.Flag("animated", record.animated)) {
        return false;
    }
    if (const Json* cut = fields.Object("cut")) {
        uint64_t after = 0;
        // Zero is refused because cutAfterLine uses 0 for a piece drawn whole; such a piece has
        // null for its cut. Number's default limit makes the cast below lossless.
        if (!LineFields(*cut).Number("after_line", after) || after == 0) return false;
        record.cutAfterLine = static_cast<uint32_t>(after);
    } else if (!fields.IsNull("cut")) {
        return false;
    }
    return ReadOutputs(line, record) && fields.Text("same_as", record.sameAs);
}

}  // namespace

std::optional<SauceFields> ReadSauceFields(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kSauceBytes) return std::nullopt;
    // The record is counted from the end of the bytes. Its fields lie back to back: 5 bytes of
    // "SAUCE", 2 of version, 35, 20, 20 and 8 of text end at offset 90, and the last text, 22
    // bytes from 106, ends at 128.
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
    // Five bytes for "COMNT", then 64 for each comment line. Three lines make 5 + 192 = 197 bytes,
    // so the piece must have at least 325. When the block does not fit or lacks its mark, the
    // comments stay empty and the other fields still count.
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

// ArtEndingOf gives nullptr for a name it does not know, which becomes the empty format and so
// null in the index line.
std::string FormatOfName(std::string_view name) {
    const ArtEnding* ending = ArtEndingOf(name);
    return ending != nullptr ? std::string(ending->format) : std::string();
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    Crypto& crypto = LoadedCrypto();
    if (crypto.digest == nullptr) return {};
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // Success is a return of 1, and the length is checked as well, so a digest of another size
    // never comes out as a hash. Callers have to take an empty result as "no hash", not as a value
    // to compare.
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
    // The zero byte keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
    // hash alike. It is added for an empty member too. Changing any step here moves pieces to
    // other shards.
    add(0);
    for (const char c : member) add(static_cast<unsigned char>(c));
    return hash;
}

// Takes whole sequences where they decode and replaces a single byte where they do not, then tries
// again at the next byte, so one bad byte does not swallow good text after it.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const int length = host::Utf8SequenceLength(static_cast<unsigned char>(text[i]));
        if (length > 0 && i + static_cast<std::size_t>(length) <= text.size()) {
            const std::string_view sequence = text.substr(i, static_cast<std::size_t>(length));
            // DecodeUtf8 answers U+FFFD for a bad sequence, yet the text may hold a real U+FFFD.
            // Comparing with its three bytes tells the two apart.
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

// Not one to one: "a:b" stays as it is, but "a/b" and "a_b" both give "a_b", so callers must tell
// equal results apart themselves.
std::string SafeComponent(std::string_view name) {
    // A name too long keeps its ending (".ans") and loses the middle.
    constexpr std::size_t kEndingBytes = 16;
    if (name.size() > kMostNameBytes) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && name.size() - dot <= kEndingBytes && dot > 0) {
            // The front gets at most 223 - 16 - 1 = 206 bytes, the "~" one and the ending 16,
            // which together is 223 again. Both parts are short enough that the inner calls never
            // split a second time, and cleaning never makes a part longer.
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
            // Stops before a character that does not fit whole, so the cut leaves no half sequence
            // at the end.
            if (safe.size() + static_cast<std::size_t>(length) > kMostNameBytes) break;
            safe += name.substr(i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
            continue;
        }
        if (safe.size() + 1 > kMostNameBytes) break;
        // The lead byte of a broken longer sequence also lands here. Its length is not 1, so it
        // becomes "_" and the bytes after it are looked at one by one.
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
        // The inner block matters: the closing brace is written when object is destroyed, and that
        // has to happen before line is returned.
        JsonObject object(line);
        object.Text("source", ValidUtf8(record.source));
        if (!host::IsValidUtf8(record.source)) object.Text("source_bytes", PercentBytes(record.source));
        if (record.member) {
            object.Text("member", ValidUtf8(*record.member));
            // The raw bytes are written only when they differ from the decoded path, so an empty
            // memberStored after reading means there was nothing more to say.
            if (!record.memberStored.empty() && record.memberStored != *record.member)
                object.Text("member_bytes", PercentBytes(record.memberStored));
        } else {
            object.Null("member");
        }
        // A gone piece keeps all that was written when it was drawn, so it takes the same fields
        // as a done one. If both flags are set, done wins in the status below.
        const bool drawn = record.done || record.gone;
        object.Text("status", record.done ? "done" : record.gone ? "gone" : "failed");
        if (!drawn) object.Text("reason", record.reason);
        object.TextOrNull("format", record.format);
        if (record.size) object.Number("size", *record.size);
        else object.Null("size");
        if (record.member) {
            if (record.packSize) object.Number("pack_size", *record.packSize);
            else object.Null("pack_size");
            object.TextOrNull("pack_mtime", record.modified);
            object.TextOrNull("pack_ctime", record.changed);
        } else {
            object.TextOrNull("mtime", record.modified);
            object.TextOrNull("ctime", record.changed);
        }
        object.TextOrNull("sha256", record.sha256);
        // Left out altogether when unset, not written as null. ReadRecord refuses a done or gone
        // line without settings, so such a record needs them set to be read back.
        if (drawn && record.settings) AppendSettings(object.Key("settings"), *record.settings);
        if (record.sauce) AppendSauce(object.Key("sauce"), *record.sauce);
        else object.Null("sauce");
        if (drawn) {
            object.Number("columns", static_cast<uint64_t>(record.columns));
            object.Number("lines", static_cast<uint64_t>(record.lines));
            object.Number("width", static_cast<uint64_t>(record.width));
            object.Number("height", static_cast<uint64_t>(record.height));
            object.Bool("animated", record.animated);
            if (record.cutAfterLine > 0) {
                JsonObject cut(object.Key("cut"));
                cut.Number("after_line", record.cutAfterLine);
            } else {
                object.Null("cut");
            }
        }
        // A failed piece has these fields only when an earlier drawing left a picture; ReadRecord
        // looks for the picture to know whether the rest follow.
        if (drawn || !record.picture.empty()) {
            object.Text("picture", record.picture);
            if (record.pictureFile) AppendStamp(object.Key("picture_file"), *record.pictureFile);
            else object.Null("picture_file");
            object.TextOrNull("thumbnail", record.thumbnail);
            if (record.thumbnailFile) AppendStamp(object.Key("thumbnail_file"), *record.thumbnailFile);
            else object.Null("thumbnail_file");
        }
        if (drawn) object.TextOrNull("same_as", record.sameAs);
    }
    return line;
}

// A line that is no JSON leaves record untouched. One that parses but has a wrong field leaves it
// reset and partly filled, so record is to be used only after true.
bool ReadIndexLine(std::string_view line, PieceRecord& record) {
    Json value;
    return JsonReader(line).Whole(value) && ReadRecord(value, record);
}

std::string PieceIdentity(std::string_view source, const std::optional<std::string>& member) {
    std::string identity(source);
    identity += '\0';
    // The mark after the zero byte sets a member with an empty path apart from no member at all.
    // The result holds zero bytes, so it must be handled with its length and not as a C string.
    if (member) {
        identity += '\1';
        identity += *member;
    }
    return identity;
}

// Copies only what follows from the drawing. The record's own name, times, hash, settings and
// outputs stay as they are, and sameAs is left for the caller to set.
void TakeDrawingFacts(PieceRecord& record, const PieceRecord& drawn) {
    record.columns = drawn.columns;
    record.lines = drawn.lines;
    record.width = drawn.width;
    record.height = drawn.height;
    record.cutAfterLine = drawn.cutAfterLine;
    record.animated = drawn.animated;
}

// With an empty hash, all pieces of one ending would get the same key, so the key means something
// only when Sha256Hex gave a result.
std::string DrawingKey(std::string_view sha256, std::string_view ending) {
    return std::string(sha256) + "." + std::string(ending);
}

std::string TimeStamp(const struct timespec& time) {
    struct tm fields {};
    gmtime_r(&time.tv_sec, &fields);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. The nanoseconds are
    // padded to nine digits: 5 ns is written ".000000005", where an unpadded 5 would read as half
    // a second.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, static_cast<long>(time.tv_nsec));
    return text;
}

std::string PieceEnding(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "art.d/readme" has no ending.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ending;
    // The limit counts the characters kept, not those passed over, so "x.a-n-s" gives "ANS".
    for (std::size_t i = dot + 1; i < name.size() && ending.size() < 8; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isalnum(c)) ending += static_cast<char>(std::toupper(c));
    }
    return ending;
}



}  // namespace px
