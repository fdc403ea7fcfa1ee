#include "webui/product_icon.h"

#include <boost/shared_ptr.hpp>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "core/error.h"
#include "webui/backend_protocol.h"

void sendProductIcon(BackendProtocol& answer, const BuildManager* catalogue,
                     const tinybind::ConstElement& request, const DownloadUrl::Limits& limits) {
  if (catalogue == nullptr) throw INTERNAL_ERROR();
  const BackendProtocol::IconRequest icon = BackendProtocol::parseIconRequest(request);
  const boost::shared_ptr<Product> product = catalogue->getProduct(icon.productId);
  const std::string url = !product       ? std::string()
                          : icon.enabled ? product->active_icon
                                         : product->disabled_icon;
  if (url.empty()) throw error(1, 1, 1, 1) << "A URL for a product icon is not defined.";
  const DownloadUrl download(url, limits);
  answer.sendData(download.bytes());
}
