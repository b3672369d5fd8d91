// The one helper for consuming closed value families held in a std::variant: a visitor built
// from one lambda per case, so `std::visit(overloaded{...}, v)` fails to compile when a case is
// missing.
#pragma once

namespace velk {

template <typename... Cases>
struct overloaded : Cases... {
  using Cases::operator()...;
};
template <typename... Cases>
overloaded(Cases...) -> overloaded<Cases...>;

}  // namespace velk
