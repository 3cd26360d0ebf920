#include "route/client_pages.hpp"

#include <utility>

namespace vorn::route {

ClientPages::ClientPages(const PageTable& table, Deps base, Keeper keeper)
    : table_(table), base_(std::move(base)), keeper_(std::move(keeper)) {}

void ClientPages::Build() {
  fixed_.assign(table_.pages().size(), PageRender());
  for (size_t i = 0; i < table_.pages().size(); i++) {
    const Page& p = table_.pages()[i];
    auto pattern = ParsePattern(p.path);
    if (pattern.ok() && !pattern->HasParams()) fixed_[i] = p.make(base_);
  }
  if (const Page* nf = table_.notFound()) notFound_ = nf->make(base_);
}

// Leaving a page of a pattern drops it: each visit builds it afresh.
void ClientPages::forgetCurrent() {
  // Said on every render of another page (cheap), so a keeper also forgets what it carried in.
  if (keeper_.Drop) keeper_.Drop();
  current_ = nullptr;
  currentParams_.clear();
  currentRender_ = PageRender();
}

vdom::Node ClientPages::Render() {
  const std::string path = base_.Path ? base_.Path() : std::string();
  Params params;
  const Page* page = table_.Find(path, params);
  Deps d = base_;
  PageRender render;
  Layout layout = table_.fallback();
  if (page) {
    size_t i = static_cast<size_t>(page - table_.pages().data());
    layout = page->layout;
    if (i < fixed_.size() && fixed_[i]) {
      render = fixed_[i];
      forgetCurrent();
    } else {
      // Another pattern, or the same one with other values: the page starts afresh.
      if (page != current_ || params != currentParams_) {
        current_ = page;
        currentParams_ = params;
        Deps pd = base_;
        pd.PathParams = params;
        auto build = [&] { currentRender_ = page->make(pd); };
        if (keeper_.Build) {
          std::string key = page->path;
          for (const auto& [k, v] : params) key += "\n" + k + "=" + v;
          keeper_.Build(key, build);
        } else {
          build();
        }
      }
      render = currentRender_;
      d.PathParams = params;
    }
    title_ = TitleOf(*page, params);
  } else if (const Page* nf = table_.notFound()) {
    layout = nf->layout;
    render = notFound_;
    forgetCurrent();
    title_ = TitleOf(*nf, params);
  } else {
    forgetCurrent();
    title_.clear();
    return layout(d, DefaultNotFound(path));
  }
  vdom::Node content = render ? render() : vdom::Node();
  return layout(d, std::move(content));
}

}  // namespace vorn::route
