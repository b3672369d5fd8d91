// The structural operations of the two kind-tagged trees, the syntax tree and the typed form,
// written once over each case's `fields()`: equality, hash and the record text form, where a record
// prints as "Name(" its fields joined by "," ")" and a list as "List(" its elements joined by ", "
// ")". A tree plugs in by a small struct of its own (`Cases`): its node type, the switch that calls
// a function with a node as its own case (`visit`), its case names and its stack check. Source
// text is UTF-16; printed text is UTF-8.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "support/text.h"

namespace velk::record {

// Mixes one more value into a running hash (order matters, as it does for fields).
inline std::size_t mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Appends "List(" the elements, each written by `write(out, element)`, joined by ", " and ")": the
// one list form of every tree. `out` is a string or anything that takes text by `+=` as one does.
template <typename Out, typename Range, typename Write>
void appendList(Out& out, const Range& items, Write write) {
  out += std::string_view("List(");
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += std::string_view(", ");
    first = false;
    write(out, item);
  }
  out += ')';
}

// What a field is: a node (a family handle, or a pointer to a node of the tree), a sequence of
// fields (a list), or a plain value (a number, an enumeration, a character, a text).
template <typename T>
concept NodeHandle = requires(const T& h) {
  h.node();
};
template <typename Node, typename T>
inline constexpr bool isNodePointer =
    std::is_pointer_v<T>&& std::is_base_of_v<Node, std::remove_cv_t<std::remove_pointer_t<T>>>;
template <typename T>
concept Sequence = requires(const T& items) {
  items.begin();
  items.end();
  items.size();
}
&&!std::is_convertible_v<const T&, std::string_view> &&
    !std::is_convertible_v<const T&, std::u16string_view>;

// Equality and hash over the fields of `Cases`'s nodes; fields not in `fields()` (positions,
// types) never count.
template <typename Cases>
struct Structure {
  using Node = typename Cases::Node;

  // Same case and equal fields, and `sameHeader(a, b)` for every pair of nodes met (what lies
  // outside the fields, when it is to count too).
  template <typename SameHeader>
  static bool equal(const Node* a, const Node* b, SameHeader sameHeader) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->kind != b->kind || !sameHeader(a, b)) return false;
    // Trees as deep as the parser's stack allowed come here.
    Cases::ensureHeadroom();
    return Cases::visit(a, [&](const auto& x) {
      const auto& y = static_cast<const std::decay_t<decltype(x)>&>(*b);
      return std::apply(
          [&](const auto&... xs) {
            return std::apply(
                [&](const auto&... ys) { return (equalField(xs, ys, sameHeader) && ...); },
                y.fields());
          },
          x.fields());
    });
  }

  static std::size_t hash(const Node* node) {
    if (node == nullptr) return 0;
    Cases::ensureHeadroom();
    std::size_t h = std::hash<std::string_view>{}(Cases::caseName(node->kind));
    Cases::visit(node, [&](const auto& c) {
      std::apply([&](const auto&... field) { ((h = mix(h, fieldHash(field))), ...); }, c.fields());
    });
    return h;
  }

 private:
  // Out of line, so that the switch over the cases, one level of the descent, keeps a small frame.
  template <typename T, typename SameHeader>
  [[gnu::noinline]] static bool equalField(const T& x, const T& y, SameHeader sameHeader) {
    if constexpr (NodeHandle<T>) {
      return equal(x.node(), y.node(), sameHeader);
    } else if constexpr (isNodePointer<Node, T>) {
      return equal(x, y, sameHeader);
    } else if constexpr (Sequence<T>) {
      if (x.size() != y.size()) return false;
      auto i = x.begin();
      for (auto j = y.begin(); j != y.end(); ++i, ++j)
        if (!equalField(*i, *j, sameHeader)) return false;
      return true;
    } else {
      return x == y;
    }
  }

  template <typename T>
  [[gnu::noinline]] static std::size_t fieldHash(const T& v) {
    if constexpr (NodeHandle<T>) {
      return hash(v.node());
    } else if constexpr (isNodePointer<Node, T>) {
      return hash(v);
    } else if constexpr (Sequence<T>) {
      std::size_t h = v.size();
      for (const auto& item : v)
        h = mix(h, fieldHash(item));
      return h;
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<std::size_t>(v);
    } else if constexpr (std::is_arithmetic_v<T>) {
      return std::hash<T>{}(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::hash<std::string_view>{}(std::string_view(v));
    } else {
      return std::hash<std::u16string_view>{}(std::u16string_view(v));
    }
  }
};

// Writes the record text form of `Cases`'s nodes into `out`, in few, short steps (statement texts
// make up a large part of the output of a big program). `out` takes text by `+=` and, by `text`,
// text that may hold line feeds (a character literal's, a name); it hears of every node entered
// (`enterNode`), where it may stop the writing. A tree may write a whole node
// its own way (`Cases::writeWhole`, returning whether it did), wrap the writing of a node field
// (`Cases::around`) and write values of its own types (`Cases::writeValue`).
template <typename Cases, typename Out>
class TextWalk {
 public:
  using Node = typename Cases::Node;

  explicit TextWalk(Out& out) : out_(out) {}

  void node(const Node* n) {
    watch_.check();
    out_.enterNode();
    if (Cases::writeWhole(out_, n)) return;
    out_ += Cases::caseName(n->kind);
    out_ += '(';
    Cases::visit(n, [&](const auto& c) {
      bool first = true;
      std::apply(
          [&](const auto&... fields) {
            ((first ? void() : void(out_ += ','), first = false, field(fields)), ...);
          },
          c.fields());
    });
    out_ += ')';
  }

 private:
  template <typename T>
  void field(const T& v) {
    if constexpr (NodeHandle<T>) {
      Cases::around(out_, v, [&] { node(v.node()); });
    } else if constexpr (isNodePointer<Node, T>) {
      node(v);
    } else if constexpr (Sequence<T>) {
      appendList(out_, v, [&](Out&, const auto& item) { field(item); });
    } else if constexpr (std::is_same_v<T, bool>) {
      out_ += v ? std::string_view("true") : std::string_view("false");
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      number(v);
    } else if constexpr (std::is_same_v<T, char16_t>) {
      // Characters and names stand as themselves, unquoted and unescaped: a line feed in a
      // character literal is a raw line feed in the text.
      utf16(std::u16string_view(&v, 1));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      out_.text(std::string_view(v));
    } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
      utf16(std::u16string_view(v));
    } else {
      Cases::writeValue(out_, v);
    }
  }

  void number(std::int32_t v) {
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, v);
    out_ += std::string_view(digits, static_cast<std::size_t>(written.ptr - digits));
  }

  // ASCII text unit by unit; anything else through the UTF-8 encoder whole.
  void utf16(std::u16string_view text) {
    for (const char16_t c : text)
      if (c >= 0x80) return out_.text(text::encodeUtf8(text));
    for (const char16_t c : text) {
      const char byte = static_cast<char>(c);
      out_.text(std::string_view(&byte, 1));
    }
  }

  Out& out_;
  typename Cases::Watch watch_;
};

// Text into a string, as it stands.
struct StringOut {
  std::string& out;
  StringOut& operator+=(std::string_view text) {
    out += text;
    return *this;
  }
  StringOut& operator+=(char c) {
    out.push_back(c);
    return *this;
  }
  void text(std::string_view text) { out += text; }
  void enterNode() const {}
};

}  // namespace velk::record
