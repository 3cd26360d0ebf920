/*
 * Finds directive comments in source text, turns each into a page or server record and checks the
 * records against one another. A line passes from recognition through splitting into words to the
 * reader for its kind, and the line after it then supplies the function's name and signature.
 * ParseDirectives appends to the caller's Directives, so it can run once per source file; Finish
 * then runs once over the collected result, because clashes may lie in different files. The first
 * error ends either step and carries the file and line to show. Lines and words are views into the
 * source text, which must outlive the parsing, while the records hold their own strings.
 */
#include "cmd/wasmgen/directive.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "platform/text/ascii.hpp"
#include "route/pattern.hpp"

namespace vorn::wasmgen {
namespace {

constexpr std::string_view kMarker = "vorn:";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// Plain ASCII comparisons accept every char value and ignore the locale; std::isalpha would need
// an unsigned char and could change its answer with the locale.
bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdent(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
// A directive line ends at \n; a \r before it is white space like a blank or a tab.
std::string_view trimLine(std::string_view s) { return text::Trim(s, " \t\r"); }

// Empty lines are kept so that index + 1 is the line number in messages: "a\n\nb" gives three
// entries. A newline at the very end adds no entry.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The words of a directive, split at white space outside double quotes (title="Item {id}" is
// one word). An unterminated quote ends `ok`.
std::vector<std::string_view> words(std::string_view s, bool& ok) {
  std::vector<std::string_view> out;
  ok = true;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) i++;
    // A quote toggles the state wherever it stands in a word and stays in the result: page
    // title="Item {id}" static gives three words, the second still with both quotes. parsePage
    // removes them.
    size_t j = i;
    bool quoted = false;
    while (j < s.size() && (quoted || !isSpace(s[j]))) {
      if (s[j] == '"') quoted = !quoted;
      j++;
    }
    if (quoted) ok = false;
    // i equals j only when white space ran to the end of s, and then there is no word to add.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The directive text after "// vorn:" when the line is one ("page path=/ ..."), else nothing.
// "// vorn::rsc" in prose is not a directive: the marker must be followed by a letter.
bool directiveText(std::string_view line, std::string_view& rest) {
  line = trimLine(line);
  // substr shortens its count to what is left, so lines under two characters need no check of
  // their own. The slashes must open the trimmed line, so an indented directive counts and one
  // behind code does not.
  if (line.substr(0, 2) != "//") return false;
  line.remove_prefix(2);
  line = trimLine(line);
  if (line.substr(0, kMarker.size()) != kMarker) return false;
  line.remove_prefix(kMarker.size());
  // This also guarantees that rest holds at least one word, which ParseDirectives relies on when
  // it takes w.front().
  if (line.empty() || !isIdentStart(line.front())) return false;
  rest = line;
  return true;
}

Error at(const std::string& file, int line, const std::string& msg) {
  return Error::New(file + ":" + std::to_string(line) + ": " + msg);
}

// Reads the definition that starts on lines[i]: the identifier before the first "(" and the
// signature up to its closing parenthesis (which may be on a later line).
Error readDefinition(const std::string& file, const std::vector<std::string_view>& lines, size_t i,
                     int directiveLine, Definition& def) {
  if (i >= lines.size() || trimLine(lines[i]).empty())
    return at(file, directiveLine, "directive must be immediately followed by a function definition");
  std::string_view first = trimLine(lines[i]);
  size_t paren = first.find('(');
  if (paren == std::string_view::npos)
    return at(file, directiveLine + 1, "expected a function definition (no \"(\" on the line after the directive)");
  // Walks back from the parenthesis: in "PageRender HomePage (Deps d)" end first steps over the
  // blank, then start moves left to the H. If start does not move, no identifier stands there.
  size_t end = paren;
  while (end > 0 && isSpace(first[end - 1])) end--;
  size_t start = end;
  while (start > 0 && isIdent(first[start - 1])) start--;
  if (start == end || !isIdentStart(first[start]))
    return at(file, directiveLine + 1, "expected a function name before \"(\"");
  def.func = std::string(first.substr(start, end - start));
  def.file = file;
  // The directive's line, not the function's, so that the clashes Finish reports point at the
  // comment to edit.
  def.line = directiveLine;

  std::string sig;
  // Counts open parentheses, so a nested pair in a parameter type does not end the signature
  // early. "PageRender First(" followed by "Deps d) {}" becomes "PageRender First(Deps d)".
  int depth = 0;
  // At most 20 lines are read, the first included; a list that is still open then gets the
  // unbalanced error instead of swallowing the rest of the file.
  for (size_t l = i; l < lines.size() && l < i + 20; l++) {
    std::string_view s = l == i ? first : trimLine(lines[l]);
    // Lines of a wrapped parameter list join with one space, none just inside the parentheses.
    if (l > i && !s.empty() && !sig.empty() && sig.back() != '(' && s.front() != ')') sig += ' ';
    for (char c : s) {
      sig += c;
      if (c == '(') depth++;
      if (c == ')' && --depth == 0) {
        def.signature = sig.substr(0, sig.find_last_not_of(' ') + 1);
        return Error();
      }
    }
  }
  return at(file, directiveLine + 1, "unbalanced parentheses in the definition of " + def.func);
}

// A title's "{name}" must name a parameter of the path; the title becomes a C++ literal.
Error checkTitle(const std::string& file, int line, const PageDirective& p, const route::Pattern* pattern) {
  // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is signed
  // and be refused as control characters.
  for (char c : p.title)
    if (c == '\\' || c == '"' || static_cast<unsigned char>(c) < 0x20)
      return at(file, line, "title must not contain quotes, backslashes or control characters: " + p.title);
  // In "Item {id}" open is 5 and close is 8, so the name is the two characters from 6, "id".
  for (size_t open = p.title.find('{'); open != std::string::npos; open = p.title.find('{', open + 1)) {
    size_t close = p.title.find('}', open);
    if (close == std::string::npos) return at(file, line, "title has a \"{\" without its \"}\": " + p.title);
    std::string name = p.title.substr(open + 1, close - open - 1);
    bool known = false;
    // A null pattern means the not-found page or a path without braces; neither has parameters, so
    // a name in the title is then an error.
    if (pattern)
      for (const auto& s : pattern->segments)
        if (s.kind != route::Segment::Fixed && s.text == name) known = true;
    if (!known)
      return at(file, line, "title names {" + name + "}, but " + (p.notFound ? std::string("the not-found page") : "path " + p.path) + " has no parameter " + name);
  }
  return Error();
}

Error parsePage(const std::string& file, int line, const std::vector<std::string_view>& args,
                PageDirective& p) {
  std::set<std::string> seen;
  for (auto a : args) {
    // Only the first "=" splits, so a value may contain more of them. Without one, eq is npos and
    // the key is the whole word, which makes it a flag; "static=1" is therefore an unknown key.
    size_t eq = a.find('=');
    std::string key(a.substr(0, eq));
    // The set also serves the checks for required keys after the loop: an order left out and
    // order=0 look the same in p.
    if (!seen.insert(key).second) return at(file, line, "\"" + key + "\" given twice");
    if (eq == std::string_view::npos) {
      if (key == "static") {
        p.isStatic = true;
      } else if (key == "notfound") {
        p.notFound = true;
      } else {
        return at(file, line, "unknown flag \"" + key + "\" (the flags are static and notfound)");
      }
      continue;
    }
    std::string value(a.substr(eq + 1));
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (key == "title" && value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
      if (value.empty()) return at(file, line, "empty value for title");
    } else if (value.find('"') != std::string::npos) {
      return at(file, line, "only a title may be quoted, as in title=\"Item {id}\": " + std::string(a));
    }
    if (value.empty()) return at(file, line, "empty value for " + key);
    if (key == "path") {
      if (value.front() != '/') return at(file, line, "path must start with \"/\": " + value);
      if (value.find_first_of("\"\\") != std::string::npos)
        return at(file, line, "path must not contain quotes or backslashes: " + value);
      if (value.find_first_of("?#") != std::string::npos)
        return at(file, line, "path must not contain \"?\" or \"#\" (a page reads its query with d.Query): " + value);
      p.path = value;
    } else if (key == "layout") {
      // The layout becomes part of a function name (public gives PublicLayout), so only identifier
      // characters pass.
      for (char c : value)
        if (!isIdent(c)) return at(file, line, "layout must be a plain word: " + value);
      p.layout = value;
    } else if (key == "order") {
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), p.order);
      // from_chars stops at the first character it can't use, so "2x" parses as 2 and only the
      // pointer test refuses it. A leading "+" and values outside int64_t fail through ec;
      // negative numbers are accepted.
      if (ec != std::errc() || ptr != value.data() + value.size())
        return at(file, line, "order must be an integer: " + value);
    } else if (key == "title") {
      p.title = value;
    } else {
      return at(file, line, "unknown key \"" + key + "\" (page takes path, layout, order, title, static, notfound)");
    }
  }
  // Decided after the loop because the flag may stand anywhere among the words. The path stays
  // empty and the order 0.
  if (p.notFound) {
    if (seen.count("path")) return at(file, line, "the not-found page takes no path= (it shows every path no page matches)");
    if (seen.count("order")) return at(file, line, "the not-found page takes no order= (it is not in the route table)");
    if (!seen.count("layout")) return at(file, line, "page directive needs layout=");
    return checkTitle(file, line, p, nullptr);
  }
  for (const char* k : {"path", "layout", "order"})
    if (!seen.count(k)) return at(file, line, std::string("page directive needs ") + k + "=");
  // Braces make a pattern; a path without them stays the exact path it always was.
  std::optional<route::Pattern> pattern;
  // Either brace sends the path to the pattern parser, so a stray one is judged there and not kept
  // as fixed text.
  if (p.path.find_first_of("{}") != std::string::npos) {
    auto parsed = route::ParsePattern(p.path);
    if (parsed.failed()) return at(file, line, "path " + p.path + ": " + parsed.error().message());
    pattern = std::move(*parsed);
    p.hasParams = true;
  }
  // The pointer refers to the local optional and is valid for this call only.
  return checkTitle(file, line, p, pattern ? &*pattern : nullptr);
}

Error parseServer(const std::string& file, int line, const std::vector<std::string_view>& args,
                  ServerDirective& s) {
  std::set<std::string> seen;
  for (auto a : args) {
    size_t eq = a.find('=');
    std::string key(a.substr(0, eq));
    if (!seen.insert(key).second) return at(file, line, "\"" + key + "\" given twice");
    if (key != "name" || eq == std::string_view::npos)
      return at(file, line, "unknown argument \"" + std::string(a) + "\" (server takes name=)");
    std::string value(a.substr(eq + 1));
    if (value.empty() || !isIdentStart(value.front()))
      return at(file, line, "name must be an identifier: " + value);
    for (char c : value)
      if (!isIdent(c)) return at(file, line, "name must be an identifier: " + value);
    s.name = value;
  }
  // An empty value was refused in the loop, so the name is empty here only when no name= was
  // given.
  if (s.name.empty()) return at(file, line, "server directive needs name=");
  return Error();
}

}  // namespace

// A record is added only after its arguments and its definition were both read. After an error,
// out still holds the directives before it, so the caller must not use it as a complete result.
Error ParseDirectives(const std::string& file, std::string_view text, Directives& out) {
  std::vector<std::string_view> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view rest;
    if (!directiveText(lines[i], rest)) continue;
    int line = static_cast<int>(i) + 1;
    bool quotesClosed = true;
    std::vector<std::string_view> w = words(rest, quotesClosed);
    if (!quotesClosed) return at(file, line, "a quote is not closed");
    std::string kind(w.front());
    std::vector<std::string_view> args(w.begin() + 1, w.end());
    if (kind == "page") {
      PageDirective p;
      VORN_TRY(parsePage(file, line, args, p));
      VORN_TRY(readDefinition(file, lines, i + 1, line, p.def));
      (p.notFound ? out.notFound : out.pages).push_back(std::move(p));
    } else if (kind == "server") {
      ServerDirective s;
      VORN_TRY(parseServer(file, line, args, s));
      VORN_TRY(readDefinition(file, lines, i + 1, line, s.def));
      out.servers.push_back(std::move(s));
    } else {
      return at(file, line, "unknown directive \"vorn:" + kind + "\" (known: vorn:page, vorn:server)");
    }
  }
  return Error();
}

// Relies on hasParams from parsePage and not on the order of pages, so it holds before and after
// Finish.
bool Directives::NeedsPageTable() const {
  if (!notFound.empty()) return true;
  for (const auto& p : pages)
    if (p.hasParams || !p.title.empty()) return true;
  return false;
}

// The maps point into the vectors of d, so these must not grow or be reordered while the checks
// run; the sort comes last for that reason.
Error Finish(Directives& d) {
  auto where = [](const PageDirective* q) { return q->def.file + ":" + std::to_string(q->def.line); };
  std::map<std::string, const PageDirective*> paths;
  std::map<int64_t, const PageDirective*> orders;
  std::vector<std::pair<route::Pattern, const PageDirective*>> patterns;
  for (const auto& p : d.pages) {
    // A failed emplace leaves the earlier entry in place, so the error is placed at the later page
    // and names the first.
    if (auto [it, fresh] = paths.emplace(p.path, &p); !fresh)
      return at(p.def.file, p.def.line, "path " + p.path + " is already taken by " + where(it->second));
    if (auto [it, fresh] = orders.emplace(p.order, &p); !fresh)
      return at(p.def.file, p.def.line, "order " + std::to_string(p.order) + " is already taken by " + where(it->second));
    // Fixed paths are not compared with patterns: /items/new may stand beside /items/{id}. Two
    // patterns such as /u/{id} and /u/{name} clash.
    if (!p.hasParams) continue;
    auto pattern = route::ParsePattern(p.path);
    if (pattern.failed()) continue;  // parsePage said so already
    for (const auto& [other, q] : patterns)
      if (route::SameShape(*pattern, other))
        return at(p.def.file, p.def.line, "path " + p.path + " matches the same paths as " + q->path + " at " + where(q));
    patterns.emplace_back(std::move(*pattern), &p);
  }
  if (d.notFound.size() > 1)
    return at(d.notFound[1].def.file, d.notFound[1].def.line, "a second not-found page; the first is at " + where(&d.notFound[0]));
  std::map<std::string, const ServerDirective*> names;
  for (const auto& s : d.servers) {
    if (auto [it, fresh] = names.emplace(s.name, &s); !fresh)
      return at(s.def.file, s.def.line, "server component " + s.name + " is already declared at " + it->second->def.file + ":" + std::to_string(it->second->def.line));
  }
  // The orders are known to differ by now, so the result does not depend on the sequence in which
  // files were parsed.
  std::stable_sort(d.pages.begin(), d.pages.end(),
                   [](const PageDirective& a, const PageDirective& b) { return a.order < b.order; });
  return Error();
}

}  // namespace vorn::wasmgen
