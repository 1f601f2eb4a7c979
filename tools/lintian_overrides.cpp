// The package's lintian overrides for the spelling tags of its programs that
// are no misspelling: the compiler keeps the first 16 bytes of some
// messages apart (to copy them in one register), so that the strings
// lintian reads in a program may end inside a word ("packe" of "times its
// packed size"). Such a piece is overridden only when it is the start or
// the end of the word lintian would correct it to and the program holds
// that word whole; a real misspelling stays for lintian to report.
//
//   lintian_overrides CORRECTIONS OUTPUT [--unfortified] FILE NAME [FILE NAME]...
//
// CORRECTIONS is lintian's list ("misspelt||correct" lines); FILE a program
// as installed, NAME its path in the package (usr/bin/px). --unfortified
// adds the overrides of a build without the checked functions. OUTPUT is
// written only when there is something to override.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What `strings --all` prints: runs of at least four printable characters,
// one a line.
std::string Strings(const std::string& bytes) {
    std::string out;
    std::string run;
    for (char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\t') {
            run += c;
            continue;
        }
        if (run.size() >= 4) out += run + "\n";
        run.clear();
    }
    if (run.size() >= 4) out += run + "\n";
    return out;
}

// The words lintian's spelling check looks up, as it splits them: brackets
// and parentheses (but "(s)") taken out, at blanks, without the
// punctuation at their end.
std::vector<std::string> Words(std::string text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[' || c == ']') continue;
        const bool plural = (c == '(' && text.compare(i, 3, "(s)") == 0) ||
                            (c == ')' && i >= 2 && text.compare(i - 2, 3, "(s)") == 0);
        if ((c == '(' || c == ')') && !plural) continue;
        kept += c;
    }
    std::vector<std::string> words;
    std::istringstream split(kept);
    for (std::string word; split >> word;) {
        while (!word.empty() && std::string_view(".,;:?!").find(word.back()) != std::string_view::npos) word.pop_back();
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

bool AllCapitals(const std::string& word) {
    if (word.empty() || word.size() > 5) return false;
    for (char c : word) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: lintian_overrides CORRECTIONS OUTPUT [--unfortified] FILE NAME...\n";
        return 2;
    }
    std::unordered_map<std::string, std::string> corrections;
    {
        std::istringstream lines(ReadFile(argv[1]));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t bar = line.find("||");
            if (line.empty() || line[0] == '#' || bar == std::string::npos) continue;
            corrections.emplace(line.substr(0, bar), line.substr(bar + 2));
        }
    }
    std::ostringstream out;
    int next = 3;
    bool unfortified = false;
    if (next < argc && std::string(argv[next]) == "--unfortified") {
        unfortified = true;
        ++next;
    }
    std::vector<std::string> names;
    for (; next + 1 < argc; next += 2) {
        const std::string bytes = ReadFile(argv[next]);
        const std::string name = argv[next + 1];
        names.push_back(name);
        std::set<std::string> seen;
        for (const std::string& word : Words(Strings(bytes))) {
            if (AllCapitals(word)) continue;
            const std::string lower = Lower(word);
            const auto found = corrections.find(lower);
            if (found == corrections.end() || !seen.insert(lower).second) continue;
            const std::string& correct = found->second;
            const bool piece = correct.size() > lower.size() &&
                               (correct.compare(0, lower.size(), lower) == 0 ||
                                correct.compare(correct.size() - lower.size(), lower.size(), lower) == 0);
            if (!piece || bytes.find(correct) == std::string::npos) continue;
            // The correction in the word's case, as lintian gives it.
            std::string shown = correct;
            if (std::isupper(static_cast<unsigned char>(word[0]))) {
                const bool capitals = word.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
                for (std::size_t i = 0; i < shown.size() && (capitals || i == 0); ++i) {
                    shown[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[i])));
                }
            }
            out << "pembrix: spelling-error-in-binary " << word << " " << shown << " [" << name << "]\n";
        }
    }
    std::string overrides = out.str();
    if (!overrides.empty()) {
        overrides.insert(0,
                         "# The compiler keeps the first 16 bytes of some messages apart, so that the\n"
                         "# strings of a program may end inside a word; each of these is such a piece\n"
                         "# of a word spelt right, which the program holds whole.\n");
    }
    if (unfortified) {
        overrides += "# Built without the optimiser, or with the sanitizers, which the checked\n"
                     "# functions (_FORTIFY_SOURCE) need or stand in for.\n";
        for (const std::string& name : names) overrides += "pembrix: hardening-no-fortify-functions [" + name + "]\n";
    }
    if (overrides.empty()) return 0;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path(), ignored);
    std::ofstream file(argv[2], std::ios::binary);
    file << overrides;
    if (!file.flush()) {
        std::cerr << "lintian_overrides: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
