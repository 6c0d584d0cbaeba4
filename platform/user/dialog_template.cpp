/*
 * Turns the text of a dialog resource into a DialogTemplate, line by line. LoadDialogTemplate
 * finds the resource and passes its bytes to ParseDialogTemplate, which splits each line with a
 * fresh Tokenizer, lets the first word choose the record, and checks word count, quoting and
 * numbers before storing that line's values. The first malformed line ends the parse, so a caller
 * gets a whole template or none. A repeated CONTROL adds an item; any other repeated keyword
 * overwrites the earlier values.
 */
#include "platform/user/dialog_template.h"

#include <QtCore/QString>

#include <cctype>
#include <cstdlib>

#include "platform/user/resource.h"

namespace {

// A line split into words; quoted strings unescaped.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view line) : m_s(line) {}

    // False means end of line or an unterminated string; Bad() tells them apart, so ask it after
    // the last call. An empty "" still counts as a word, with quoted set.
    bool Next(std::string* out, bool* quoted)
    {
        while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos])))
            ++m_pos;
        if (m_pos >= m_s.size())
            return false;
        out->clear();
        *quoted = m_s[m_pos] == '"';
        if (!*quoted) {
            while (m_pos < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_pos])))
                out->push_back(m_s[m_pos++]);
            return true;
        }
        ++m_pos;
        while (m_pos < m_s.size()) {
            char c = m_s[m_pos++];
            if (c == '"')
                return true;
            // The escaped character is consumed here, so \" does not close the string. An unlisted
            // escape yields the character itself, which covers \" and \\.
            if (c == '\\' && m_pos < m_s.size()) {
                char e = m_s[m_pos++];
                switch (e) {
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                default: out->push_back(e); break;
                }
                continue;
            }
            out->push_back(c);
        }
        m_bad = true;  // unterminated string
        return false;
    }
    bool Bad() const { return m_bad; }

private:
    std::string_view m_s;
    size_t m_pos = 0;
    bool m_bad = false;
};

// The whole word must be a number: 0x10 gives 16, 12px is refused. Without the empty check,
// strtoll would stop at the terminator and pass "" as 0.
bool ToNumber(const std::string& s, long long* v)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    *v = std::strtoll(s.c_str(), &end, 0);
    return end && *end == 0;
}

std::u16string FromUtf8(const std::string& s)
{
    QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size()));
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, int* errorLine)
{
    DialogTemplate t;
    int lineNo = 0;
    size_t start = 0;
    // With <=, text ending in a newline yields one last empty line, which is skipped; start then
    // becomes size + 1 and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        Tokenizer tok(line);
        std::vector<std::pair<std::string, bool>> words;
        std::string w;
        bool quoted = false;
        while (tok.Next(&w, &quoted)) {
            // Only an unquoted word starting with # opens a comment; "#1" in quotes is text.
            // Stopping here also keeps a stray quote in the comment from failing the line.
            if (!quoted && w[0] == '#')
                break;
            words.emplace_back(w, quoted);
        }
        auto fail = [&]() -> std::optional<DialogTemplate> {
            if (errorLine)
                *errorLine = lineNo;
            return std::nullopt;
        };
        // Must come before the empty test: a line holding just an unterminated string has no words
        // and would pass as blank.
        if (tok.Bad())
            return fail();
        if (words.empty())
            continue;
        const std::string& key = words[0].first;
        std::vector<long long> nums;
        // Reads count unquoted numbers starting at words[from]; nums is refilled from index 0.
        auto numbers = [&](size_t from, size_t count) {
            nums.clear();
            if (words.size() < from + count)
                return false;
            for (size_t i = from; i < from + count; ++i) {
                long long v;
                if (words[i].second || !ToNumber(words[i].first, &v))
                    return false;
                nums.push_back(v);
            }
            return true;
        };
        if (key == "STYLE" || key == "EXSTYLE") {
            if (words.size() != 2 || !numbers(1, 1))
                return fail();
            (key == "STYLE" ? t.style : t.exStyle) = static_cast<DWORD>(nums[0]);
        } else if (key == "RECT") {
            if (words.size() != 5 || !numbers(1, 4))
                return fail();
            t.x = static_cast<int>(nums[0]), t.y = static_cast<int>(nums[1]);
            t.cx = static_cast<int>(nums[2]), t.cy = static_cast<int>(nums[3]);
        } else if (key == "FONT") {
            if (words.size() != 6 || !numbers(1, 4) || !words[5].second)
                return fail();
            t.pointSize = static_cast<int>(nums[0]);
            t.weight = static_cast<int>(nums[1]);
            t.italic = nums[2] ? TRUE : FALSE;
            t.charSet = static_cast<BYTE>(nums[3]);
            t.faceName = FromUtf8(words[5].first);
        } else if (key == "CAPTION") {
            if (words.size() != 2 || !words[1].second)
                return fail();
            t.caption = FromUtf8(words[1].first);
        } else if (key == "CONTROL") {
            // Keyword, two strings and seven numbers make ten words, so nums[0] is words[3], the
            // id.
            if (words.size() != 10 || !words[1].second || !words[2].second || !numbers(3, 7))
                return fail();
            DialogItemTemplate item;
            item.className = FromUtf8(words[1].first);
            item.text = FromUtf8(words[2].first);
            item.id = static_cast<int>(nums[0]);
            item.x = static_cast<int>(nums[1]), item.y = static_cast<int>(nums[2]);
            item.cx = static_cast<int>(nums[3]), item.cy = static_cast<int>(nums[4]);
            item.style = static_cast<DWORD>(nums[5]);
            item.exStyle = static_cast<DWORD>(nums[6]);
            t.items.push_back(std::move(item));
        } else {
            return fail();
        }
    }
    return t;
}

std::optional<DialogTemplate> LoadDialogTemplate(UINT id)
{
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!res)
        return std::nullopt;
    auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
    if (!data)
        return std::nullopt;
    // The length comes from the resource, so the text needs no terminator.
    return ParseDialogTemplate(std::string_view(data, SizeofResource(nullptr, res)));
}
