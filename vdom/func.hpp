// `Func<R(A...)>`: a copyable callable of one signature, as std::function is, that keeps any
// callable up to `inlineSize` bytes in the object itself.
//
// Component callbacks and event handlers are small closures, and most of them hold a shared_ptr
// (a signal) or another callback. std::function keeps only trivially copyable targets of two
// pointers inline, so nearly every one of those went to the heap: one allocation per handler
// per render, and one more for every copy of a callback handed down to a child. A Func keeps
// them inline (a shared_ptr copy is a count increment), so a server render allocates nothing for
// its handlers. A larger callable still works: it goes to the heap.
//
// An empty Func (default, nullptr, or made from a null function pointer or an empty
// std::function / Func) tests false. Calling an empty Func is a bug: it throws
// std::bad_function_call where exceptions exist and aborts where they do not.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace vorn::vdom {

template <class Sig, std::size_t N = 48>
class Func;

namespace internal {
template <class T>
struct isNullable : std::bool_constant<std::is_pointer_v<T> || std::is_member_pointer_v<T>> {};
template <class S>
struct isNullable<std::function<S>> : std::true_type {};
template <class S, std::size_t M>
struct isNullable<Func<S, M>> : std::true_type {};

[[noreturn]] inline void emptyFuncCalled() {
#if defined(__cpp_exceptions)
  throw std::bad_function_call();
#else
  std::abort();
#endif
}
}  // namespace internal

template <class R, class... A, std::size_t N>
class Func<R(A...), N> {
 public:
  static constexpr std::size_t inlineSize = N;

  Func() noexcept = default;
  Func(std::nullptr_t) noexcept {}

  template <class F, class D = std::decay_t<F>>
  requires(!std::is_same_v<D, Func> && std::is_invocable_r_v<R, D&, A...>)
      Func(F&& f) {
    if constexpr (internal::isNullable<D>::value) {
      if (!f) return;
    }
    if constexpr (fitsInline<D>()) {
      ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
      manage_ = &manageInline<D>;
      call_ = &callAt<D>;
    } else {
      *reinterpret_cast<D**>(buf_) = new D(std::forward<F>(f));
      manage_ = &manageHeap<D>;
      call_ = &callHeap<D>;
    }
  }

  Func(const Func& o) : manage_(o.manage_), call_(o.call_) {
    if (manage_) manage_(op::copy, buf_, const_cast<unsigned char*>(o.buf_));
  }
  Func(Func&& o) noexcept : manage_(o.manage_), call_(o.call_) {
    if (manage_) manage_(op::move, buf_, o.buf_);
    o.manage_ = nullptr;
    o.call_ = nullptr;
  }
  Func& operator=(const Func& o) {
    if (this != &o) {
      Func t(o);
      *this = std::move(t);
    }
    return *this;
  }
  Func& operator=(Func&& o) noexcept {
    if (this != &o) {
      reset();
      ::new (this) Func(std::move(o));
    }
    return *this;
  }
  Func& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  template <class F, class D = std::decay_t<F>>
  requires(!std::is_same_v<D, Func> && std::is_invocable_r_v<R, D&, A...>)
      Func&
      operator=(F&& f) {
    return *this = Func(std::forward<F>(f));
  }
  ~Func() { reset(); }

  explicit operator bool() const noexcept { return call_ != nullptr; }
  friend bool operator==(const Func& f, std::nullptr_t) noexcept { return !f; }

  // Like std::function, a const Func may call a target that changes itself (a mutable lambda).
  R operator()(A... a) const {
    if (!call_) internal::emptyFuncCalled();
    return call_(const_cast<unsigned char*>(buf_), std::forward<A>(a)...);
  }

 private:
  enum class op { copy,
                  move,
                  destroy };

  template <class D>
  static constexpr bool fitsInline() {
    return sizeof(D) <= N && alignof(D) <= alignof(void*) && std::is_nothrow_move_constructible_v<D>;
  }

  template <class D>
  static R callAt(void* at, A&&... a) {
    return std::invoke(*static_cast<D*>(at), std::forward<A>(a)...);
  }
  template <class D>
  static R callHeap(void* at, A&&... a) {
    return std::invoke(**static_cast<D**>(at), std::forward<A>(a)...);
  }
  // One function per target type for copy, move and destroy: a table of three would be three
  // functions per callable in the browser's binary.
  template <class D>
  static void manageInline(op o, void* to, void* from) {
    D* src = static_cast<D*>(from);
    switch (o) {
      case op::copy: ::new (to) D(*src); break;
      case op::move:
        ::new (to) D(std::move(*src));
        src->~D();
        break;
      case op::destroy: static_cast<D*>(to)->~D(); break;
    }
  }
  template <class D>
  static void manageHeap(op o, void* to, void* from) {
    switch (o) {
      case op::copy: *static_cast<D**>(to) = new D(**static_cast<D**>(from)); break;
      case op::move: *static_cast<D**>(to) = *static_cast<D**>(from); break;
      case op::destroy: delete *static_cast<D**>(to); break;
    }
  }

  void reset() noexcept {
    if (manage_) manage_(op::destroy, buf_, nullptr);
    manage_ = nullptr;
    call_ = nullptr;
  }

  // Pointer alignment, no more: node tables in render memory are aligned to that.
  alignas(void*) unsigned char buf_[N];
  void (*manage_)(op, void*, void*) = nullptr;
  R(*call_)
  (void*, A&&...) = nullptr;
};

}  // namespace vorn::vdom
