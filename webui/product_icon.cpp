#include "webui/product_icon.h"

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "webui/backend_protocol.h"

const std::vector<unsigned char>& ProductIconCache::fetch(const std::string& url,
                                                          const DownloadUrl::Limits& limits,
                                                          Clock::time_point now) {
  auto found = entries_.find(url);
  if (found != entries_.end()) {
    Entry& entry = found->second;
    if (!entry.failure) {
      uses_.splice(uses_.begin(), uses_, entry.use);
      return entry.bytes;
    }
    if (now - entry.failedAt < kRetryAfter) throw *entry.failure;
    drop(url);
  }

  std::optional<error> failure;
  std::vector<unsigned char> bytes;
  try {
    bytes = DownloadUrl(url, limits).bytes();
  } catch (const error& e) {
    failure = e;
  }
  makeRoom(bytes.size());
  uses_.push_front(url);
  Entry& entry = entries_[url];
  entry.use = uses_.begin();
  if (failure) {
    entry.failure = failure;
    entry.failedAt = now;
    throw *failure;
  }
  entry.bytes = std::move(bytes);
  bytes_ += entry.bytes.size();
  return entry.bytes;
}

void ProductIconCache::makeRoom(std::size_t bytes) {
  while (!uses_.empty() && (entries_.size() >= kMaxIcons || bytes_ + bytes > kMaxBytes)) {
    drop(uses_.back());
  }
}

void ProductIconCache::drop(const std::string& url) {
  const auto found = entries_.find(url);
  bytes_ -= found->second.bytes.size();
  uses_.erase(found->second.use);
  entries_.erase(found);
}

void sendProductIcon(BackendProtocol& answer, const BuildManager* catalogue,
                     const tinybind::ConstElement& request, ProductIconCache& icons,
                     const DownloadUrl::Limits& limits) {
  if (catalogue == nullptr) throw INTERNAL_ERROR();
  const BackendProtocol::IconRequest icon = BackendProtocol::parseIconRequest(request);
  const boost::shared_ptr<Product> product = catalogue->getProduct(icon.productId);
  const std::string url = !product       ? std::string()
                          : icon.enabled ? product->active_icon
                                         : product->disabled_icon;
  if (url.empty()) throw error(1, 1, 1, 1) << "A URL for a product icon is not defined.";
  answer.sendData(icons.fetch(url, limits));
}
