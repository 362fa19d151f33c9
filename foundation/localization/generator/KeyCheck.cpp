// The build check of localization key literals.
//
// Localization::Text and Localization::Failure throw "Application text is
// unavailable." for a key that the en-US catalog lacks, so a key typed into code
// but never added to a catalog source would only fail when that path runs. This
// check fails the build instead, naming file, line and key.
//
// Which files: every C and C++ source and header (.h .hh .hpp .hxx .inl .ipp .c .cc
// .cpp .cxx .m .mm) below the given source folders, except folders named
// "generator" (build-time programs such as this one, which are not part of any
// library). Tests are not scanned: their fixtures use keys of their own.
//
// Which literals count, after comments are removed (string literals with any
// encoding prefix; raw strings; character literals and digit separators are
// understood, so a quote inside them never starts a string):
//
//  1. Any string literal whose whole content is a key of one of the two generated
//     forms: "native." and 16 lower-case hexadecimal digits, or "native.", a source
//     unit name (an ASCII letter, then letters and digits), "." and 12 lower-case
//     hexadecimal digits. These forms are used for nothing but keys.
//  2. A string literal that is, on its own, the key argument of a call to one of the
//     localization functions: the second argument of a call written
//     `Localization::Text(...)` or `Localization::Failure(...)` (any qualification
//     before `Localization::`), and the first argument of `UiMessage(...)` (the
//     runtime's interface-language lookup; any or no qualification). The argument
//     must be one literal token followed by "," or ")" at the call's own nesting
//     level; an argument built from several pieces is not a literal and is not
//     checked.
//
// Not checked, by design: concatenated literals, literals with escape sequences,
// keys held in variables or built at run time, and unqualified calls of Text and
// Failure (after a using-declaration). A literal that counts must be a key of the
// en-US catalog sources; any that is not is reported, and the check also fails on
// every problem of the catalog sources themselves (duplicate keys among others).

#include "foundation/localization/generator/CatalogSources.h"
#include "foundation/localization/generator/CatalogTool.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace Orvex::Build::Localization
{
namespace fs = std::filesystem;

namespace
{

enum class TokenKind
{
    Identifier,
    String,
    Punctuation,
    Other,
};

struct Token
{
    TokenKind kind = TokenKind::Other;
    std::string text;
    std::size_t line = 0;
    // For strings: the content holds an escape sequence.
    bool escaped = false;
};

bool IsIdentifierStart(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || static_cast<unsigned char>(ch) >= 0x80;
}

bool IsIdentifierPart(char ch)
{
    return IsIdentifierStart(ch) || (ch >= '0' && ch <= '9');
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool IsEncodingPrefix(std::string_view text)
{
    return text == "L" || text == "u" || text == "U" || text == "u8";
}

bool IsRawPrefix(std::string_view text)
{
    return text == "R" || text == "LR" || text == "uR" || text == "UR" || text == "u8R";
}

class Lexer
{
public:
    explicit Lexer(std::string_view source) : source_(source) {}

    std::vector<Token> Tokens()
    {
        std::vector<Token> tokens;
        while (position_ < source_.size())
        {
            const char ch = source_[position_];
            if (ch == '\n')
            {
                ++line_;
                ++position_;
            }
            else if (ch == '/' && Peek(1) == '/')
            {
                SkipLineComment();
            }
            else if (ch == '/' && Peek(1) == '*')
            {
                SkipBlockComment();
            }
            else if (ch == '"')
            {
                tokens.push_back(ReadString());
            }
            else if (ch == '\'')
            {
                SkipCharacterLiteral();
                tokens.push_back(Token{TokenKind::Other, "'", line_, false});
            }
            else if (IsDigit(ch) || (ch == '.' && IsDigit(Peek(1))))
            {
                SkipNumber();
                tokens.push_back(Token{TokenKind::Other, "0", line_, false});
            }
            else if (IsIdentifierStart(ch))
            {
                const std::size_t start = position_;
                while (position_ < source_.size() && IsIdentifierPart(source_[position_]))
                {
                    ++position_;
                }
                const std::string_view word = source_.substr(start, position_ - start);
                if (position_ < source_.size() && source_[position_] == '"' && IsRawPrefix(word))
                {
                    tokens.push_back(ReadRawString());
                }
                else if (position_ < source_.size() && source_[position_] == '"' && IsEncodingPrefix(word))
                {
                    tokens.push_back(ReadString());
                }
                else
                {
                    tokens.push_back(Token{TokenKind::Identifier, std::string(word), line_, false});
                }
            }
            else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v')
            {
                ++position_;
            }
            else if (ch == ':' && Peek(1) == ':')
            {
                tokens.push_back(Token{TokenKind::Punctuation, "::", line_, false});
                position_ += 2;
            }
            else
            {
                tokens.push_back(Token{TokenKind::Punctuation, std::string(1, ch), line_, false});
                ++position_;
            }
        }
        return tokens;
    }

private:
    char Peek(std::size_t ahead) const
    {
        return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
    }

    void SkipLineComment()
    {
        while (position_ < source_.size() && source_[position_] != '\n')
        {
            // A backslash at the end of the line continues the comment.
            if (source_[position_] == '\\' && Peek(1) == '\n')
            {
                ++line_;
                ++position_;
            }
            else if (source_[position_] == '\\' && Peek(1) == '\r' && Peek(2) == '\n')
            {
                ++line_;
                position_ += 2;
            }
            ++position_;
        }
    }

    void SkipBlockComment()
    {
        position_ += 2;
        while (position_ < source_.size() && !(source_[position_] == '*' && Peek(1) == '/'))
        {
            line_ += source_[position_] == '\n' ? 1 : 0;
            ++position_;
        }
        position_ = std::min(source_.size(), position_ + 2);
    }

    void SkipCharacterLiteral()
    {
        ++position_;
        while (position_ < source_.size() && source_[position_] != '\'' && source_[position_] != '\n')
        {
            position_ += source_[position_] == '\\' ? 2 : 1;
        }
        if (position_ < source_.size() && source_[position_] == '\'')
        {
            ++position_;
        }
    }

    // A preprocessing number: digits, letters, "_", ".", digit separators and the
    // signs after an exponent.
    void SkipNumber()
    {
        ++position_;
        while (position_ < source_.size())
        {
            const char ch = source_[position_];
            const char previous = source_[position_ - 1];
            if (IsIdentifierPart(ch) || ch == '.')
            {
                ++position_;
            }
            else if (ch == '\'' && IsIdentifierPart(Peek(1)))
            {
                ++position_;
            }
            else if ((ch == '+' || ch == '-') &&
                     (previous == 'e' || previous == 'E' || previous == 'p' || previous == 'P'))
            {
                ++position_;
            }
            else
            {
                break;
            }
        }
    }

    // At the opening quote.
    Token ReadString()
    {
        Token token{TokenKind::String, {}, line_, false};
        ++position_;
        while (position_ < source_.size() && source_[position_] != '"' && source_[position_] != '\n')
        {
            if (source_[position_] == '\\')
            {
                token.escaped = true;
                if (Peek(1) == '\n')
                {
                    ++line_;
                }
                token.text.push_back(source_[position_]);
                ++position_;
                if (position_ >= source_.size())
                {
                    break;
                }
            }
            token.text.push_back(source_[position_]);
            ++position_;
        }
        if (position_ < source_.size() && source_[position_] == '"')
        {
            ++position_;
        }
        return token;
    }

    // At the opening quote of R"delimiter( ... )delimiter".
    Token ReadRawString()
    {
        Token token{TokenKind::String, {}, line_, false};
        ++position_;
        const std::size_t open = source_.find('(', position_);
        if (open == std::string_view::npos)
        {
            position_ = source_.size();
            return token;
        }
        const std::string closing = ")" + std::string(source_.substr(position_, open - position_)) + "\"";
        const std::size_t close = source_.find(closing, open + 1);
        const std::size_t end = close == std::string_view::npos ? source_.size() : close;
        token.text.assign(source_.substr(open + 1, end - open - 1));
        line_ += static_cast<std::size_t>(std::count(token.text.begin(), token.text.end(), '\n'));
        position_ = close == std::string_view::npos ? source_.size() : close + closing.size();
        return token;
    }

    std::string_view source_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
};

bool IsLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); });
}

// "native.<16 hex>" or "native.<Unit>.<12 hex>".
bool IsGeneratedKeyForm(std::string_view text)
{
    constexpr std::string_view prefix = "native.";
    if (text.substr(0, prefix.size()) != prefix)
    {
        return false;
    }
    const std::string_view rest = text.substr(prefix.size());
    if (rest.size() == 16 && IsLowerHex(rest))
    {
        return true;
    }
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || rest.size() - dot - 1 != 12 || !IsLowerHex(rest.substr(dot + 1)))
    {
        return false;
    }
    const std::string_view unit = rest.substr(0, dot);
    const auto isAlpha = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    return isAlpha(unit.front()) &&
           std::all_of(unit.begin(), unit.end(), [&](char ch) { return isAlpha(ch) || (ch >= '0' && ch <= '9'); });
}

bool IsPunctuation(const Token& token, std::string_view text)
{
    return token.kind == TokenKind::Punctuation && token.text == text;
}

// The calls whose key argument is checked, and which argument that is.
struct KeyFunction
{
    std::string_view name;
    bool needsLocalizationQualifier;
    std::size_t keyArgument;
};

constexpr KeyFunction kKeyFunctions[] = {
    {"Text", true, 1},
    {"Failure", true, 1},
    {"UiMessage", false, 0},
    {"AutomationUiMessage", false, 0},
};

// At `index` the tokens read one of the calls above (`Localization :: Text (` and so
// on): returns the index of the key argument's literal when it stands alone.
bool FindKeyArgument(const std::vector<Token>& tokens, std::size_t index, std::size_t& literal)
{
    if (index + 1 >= tokens.size() || tokens[index].kind != TokenKind::Identifier ||
        !IsPunctuation(tokens[index + 1], "("))
    {
        return false;
    }
    const KeyFunction* function = nullptr;
    for (const KeyFunction& candidate : kKeyFunctions)
    {
        if (tokens[index].text == candidate.name)
        {
            function = &candidate;
        }
    }
    if (function == nullptr ||
        (function->needsLocalizationQualifier &&
         (index < 2 || !IsPunctuation(tokens[index - 1], "::") || tokens[index - 2].kind != TokenKind::Identifier ||
          tokens[index - 2].text != "Localization")))
    {
        return false;
    }
    int depth = 0;
    std::size_t argument = 0;
    std::size_t argumentStart = index + 2;
    for (std::size_t cursor = index + 2; cursor < tokens.size(); ++cursor)
    {
        const Token& token = tokens[cursor];
        if (token.kind != TokenKind::Punctuation)
        {
            continue;
        }
        const char ch = token.text.size() == 1 ? token.text[0] : '\0';
        if (ch == '(' || ch == '[' || ch == '{')
        {
            ++depth;
        }
        else if ((ch == ')' || ch == ']' || ch == '}') && depth > 0)
        {
            --depth;
        }
        else if (depth == 0 && (ch == ',' || ch == ')'))
        {
            if (argument == function->keyArgument)
            {
                if (cursor == argumentStart + 1 && tokens[argumentStart].kind == TokenKind::String &&
                    !tokens[argumentStart].escaped)
                {
                    literal = argumentStart;
                    return true;
                }
                return false;
            }
            if (ch == ')')
            {
                return false;
            }
            ++argument;
            argumentStart = cursor + 1;
        }
        else if (depth == 0 && ch == ';')
        {
            return false;
        }
    }
    return false;
}

bool IsScannedFile(const fs::path& path)
{
    static const std::set<std::string> extensions{".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp",
                                                  ".c", ".cc", ".cpp", ".cxx", ".m",   ".mm"};
    return extensions.count(path.extension().string()) != 0;
}

struct KeyUse
{
    std::string key;
    SourceLocation where;
};

void ScanFile(const fs::path& file, std::vector<KeyUse>& uses)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string source = content.str();
    const std::vector<Token> tokens = Lexer(source).Tokens();
    std::set<std::size_t> counted;
    for (std::size_t index = 0; index < tokens.size(); ++index)
    {
        const Token& token = tokens[index];
        if (token.kind == TokenKind::String && !token.escaped && IsGeneratedKeyForm(token.text))
        {
            counted.insert(index);
        }
        std::size_t literal = 0;
        if (FindKeyArgument(tokens, index, literal))
        {
            counted.insert(literal);
        }
    }
    for (const std::size_t index : counted)
    {
        uses.push_back(KeyUse{tokens[index].text, SourceLocation{file.string(), tokens[index].line}});
    }
}

void CollectFiles(const fs::path& root, std::vector<fs::path>& files)
{
    std::error_code error;
    if (!fs::is_directory(root, error))
    {
        return;
    }
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry)
    {
        if (entry->is_directory() && entry->path().filename() == "generator")
        {
            entry.disable_recursion_pending();
        }
        else if (entry->is_regular_file() && IsScannedFile(entry->path()))
        {
            files.push_back(entry->path());
        }
    }
}

} // namespace

int CheckKeyLiterals(const fs::path& catalogRoot, const fs::path& stamp, const std::vector<fs::path>& sourceRoots)
{
    CatalogSources sources;
    std::vector<std::string> errors;
    const bool catalogClean = ReadCatalogSources(catalogRoot, sources, errors);

    std::vector<fs::path> files;
    for (const fs::path& root : sourceRoots)
    {
        CollectFiles(root, files);
    }
    std::sort(files.begin(), files.end());
    std::vector<KeyUse> uses;
    for (const fs::path& file : files)
    {
        ScanFile(file, uses);
    }

    std::set<std::string> keys;
    if (!sources.entries.empty())
    {
        for (const CatalogEntry& entry : sources.entries[0])
        {
            keys.insert(entry.key);
        }
    }
    // Without readable catalog sources every use would be reported; their own
    // errors say what is wrong.
    if (catalogClean || !keys.empty())
    {
        for (const KeyUse& use : uses)
        {
            if (keys.count(use.key) == 0)
            {
                errors.push_back(Describe(use.where) + ": error: localization key \"" + use.key +
                                 "\" is not in the en-US catalog (add it to a .tsv file in " +
                                 (catalogRoot / "en-US").string() + ")");
            }
        }
    }

    if (!errors.empty())
    {
        for (const std::string& error : errors)
        {
            std::cerr << error << '\n';
        }
        return 1;
    }
    fs::create_directories(stamp.parent_path());
    std::ofstream out(stamp, std::ios::binary | std::ios::trunc);
    out << uses.size() << " localization key uses checked in " << files.size() << " files\n";
    return out ? 0 : 1;
}

} // namespace Orvex::Build::Localization
