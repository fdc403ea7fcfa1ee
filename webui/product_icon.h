#ifndef ZIRADIZI_WEBUI_PRODUCT_ICON_H
#define ZIRADIZI_WEBUI_PRODUCT_ICON_H

// The command get_product_icon: the browser never fetches the catalogue's
// icon URLs itself; the back end downloads the picture and answers it in a
// `data` element. Icons are served at any time: no page, failure or job is
// checked.

#include "core/tinybind.h"
#include "webui/download_url.h"

class BackendProtocol;
class BuildManager;

// Answers the request's `prod_id` and `enabled` with the product's enabled or
// disabled icon. No catalogue is an internal error; a product the catalogue
// lacks, or an empty URL, the repository error (1, 1, 1, 1) "A URL for a
// product icon is not defined."; download failures are DownloadUrl's.
void sendProductIcon(BackendProtocol& answer, const BuildManager* catalogue,
                     const tinybind::ConstElement& request,
                     const DownloadUrl::Limits& limits = DownloadUrl::Limits());

#endif
