/*
 * Maps request paths to files built into the program. Each resource has a byte array and a size
 * defined elsewhere; the table joins them with a path and a content type, and findStaticResource
 * searches that table from the front. A new resource needs its pair of declarations, a table row
 * and the embedded definitions under the same names. The count follows from the table, so it needs
 * no change. Nothing here is modified after initialization, so lookups share no changing state.
 */
#include <cstring>

#include "webserver/pages/pages.h"

// The bytes of each resource, embedded at build time from webserver/resources/
// and Debian's prototype.js (CMakeLists.txt).
extern const char kResourceImagesArrCollapseGif[];
// The size has to come with the bytes: the array is declared without a bound, so sizeof cannot
// measure it here, and image data may contain zero bytes, so strlen would stop too early. The
// keyword extern matters too, since a const at namespace scope would otherwise belong to this file
// alone. Names follow the path: "/images/arr_collapse.gif" loses its separators, each part gets a
// capital, and the prefix kResource and, for the length, the suffix Size are added.
extern const std::size_t kResourceImagesArrCollapseGifSize;
// Not the same resource as kResourceImagesExpandGif below. The two paths differ only by "arr_",
// and both have a row of their own in the table.
extern const char kResourceImagesArrExpandGif[];
extern const std::size_t kResourceImagesArrExpandGifSize;
extern const char kResourceImagesAttSmallGif[];
extern const std::size_t kResourceImagesAttSmallGifSize;
// The "_bg" of a path becomes Bg in the name. Leaving it out of a request path gives no match,
// because the lookup knows no short forms.
extern const char kResourceImagesBtnBgGif[];
extern const std::size_t kResourceImagesBtnBgGifSize;
extern const char kResourceImagesCollapseGif[];
extern const std::size_t kResourceImagesCollapseGifSize;
// The array and its size are separate symbols, and nothing in the language ties them together. A
// table row that pairs this array with the size of another resource would still compile, and the
// reply could then be cut short or read past the end.
extern const char kResourceImagesErrorGif[];
extern const std::size_t kResourceImagesErrorGifSize;
extern const char kResourceImagesExpandGif[];
extern const std::size_t kResourceImagesExpandGifSize;
// First of seven GIF backgrounds whose paths begin with "header_". An eighth one, for the login
// page, is a PNG and is declared after the gauge images.
extern const char kResourceImagesHeaderAddRemoveComponentsBgGif[];
extern const std::size_t kResourceImagesHeaderAddRemoveComponentsBgGifSize;
extern const char kResourceImagesHeaderInstallUpgradeProductBgGif[];
extern const std::size_t kResourceImagesHeaderInstallUpgradeProductBgGifSize;
extern const char kResourceImagesHeaderMainBgGif[];
extern const std::size_t kResourceImagesHeaderMainBgGifSize;
// The path has the plural, "header_repair_products_bg.gif", while the matching icon has the
// singular, "icon_repair_product_bg.gif". Names built from a common stem would miss one of them.
extern const char kResourceImagesHeaderRepairProductsBgGif[];
extern const std::size_t kResourceImagesHeaderRepairProductsBgGifSize;
extern const char kResourceImagesHeaderUninstallPatchBgGif[];
extern const std::size_t kResourceImagesHeaderUninstallPatchBgGifSize;
extern const char kResourceImagesHeaderUninstallProductBgGif[];
extern const std::size_t kResourceImagesHeaderUninstallProductBgGifSize;
extern const char kResourceImagesHeaderUpdateComponentsBgGif[];
extern const std::size_t kResourceImagesHeaderUpdateComponentsBgGifSize;
// From here on come the icons, several of them in pairs of a normal and a disabled picture. Each
// picture of a pair is a resource of its own with its own path; the lookup does not fall back from
// one to the other.
extern const char kResourceImagesIconAddRemoveComponentsBgGif[];
extern const std::size_t kResourceImagesIconAddRemoveComponentsBgGifSize;
// In the paths that end in "_bg", the word "disabled" stands before that ending:
// "icon_add_remove_components_disabled_bg.gif".
extern const char kResourceImagesIconAddRemoveComponentsDisabledBgGif[];
extern const std::size_t kResourceImagesIconAddRemoveComponentsDisabledBgGifSize;
extern const char kResourceImagesIconArrowGif[];
extern const std::size_t kResourceImagesIconArrowGifSize;
// The normal picture of this pair has no "_bg" in its path but the disabled one has:
// "icon_arrow.gif" and "icon_arrow_disabled_bg.gif". The second path cannot be made from the first
// by inserting "_disabled" alone.
extern const char kResourceImagesIconArrowDisabledBgGif[];
extern const std::size_t kResourceImagesIconArrowDisabledBgGifSize;
// This icon has no disabled counterpart in the table. The next pair, "icon_default_product", has
// one, so the two defaults are not interchangeable.
extern const char kResourceImagesIconDefaultBgGif[];
extern const std::size_t kResourceImagesIconDefaultBgGifSize;
extern const char kResourceImagesIconDefaultProductGif[];
extern const std::size_t kResourceImagesIconDefaultProductGifSize;
// Here "disabled" is the last part of the path, as there is no "_bg" after it.
extern const char kResourceImagesIconDefaultProductDisabledGif[];
extern const std::size_t kResourceImagesIconDefaultProductDisabledGifSize;
extern const char kResourceImagesIconInstallUpgradeProductBgGif[];
extern const std::size_t kResourceImagesIconInstallUpgradeProductBgGifSize;
extern const char kResourceImagesIconInstallUpgradeProductDisabledBgGif[];
extern const std::size_t kResourceImagesIconInstallUpgradeProductDisabledBgGifSize;
// Three pictures of an installation state follow: installed, not installed and partly installed.
// None of them has a disabled form.
extern const char kResourceImagesIconInstalledBgGif[];
extern const std::size_t kResourceImagesIconInstalledBgGifSize;
extern const char kResourceImagesIconNotInstalledBgGif[];
extern const std::size_t kResourceImagesIconNotInstalledBgGifSize;
extern const char kResourceImagesIconPartlyInstalledBgGif[];
extern const std::size_t kResourceImagesIconPartlyInstalledBgGifSize;
// This icon has a disabled form, "icon_qalm_disabled.gif".
extern const char kResourceImagesIconQalmGif[];
extern const std::size_t kResourceImagesIconQalmGifSize;
extern const char kResourceImagesIconQalmDisabledGif[];
extern const std::size_t kResourceImagesIconQalmDisabledGifSize;
// This one has none: a request for "/images/icon_qals_disabled.gif" finds no row and gives null.
extern const char kResourceImagesIconQalsGif[];
extern const std::size_t kResourceImagesIconQalsGifSize;
extern const char kResourceImagesIconRepairProductBgGif[];
extern const std::size_t kResourceImagesIconRepairProductBgGifSize;
extern const char kResourceImagesIconRepairProductDisabledBgGif[];
extern const std::size_t kResourceImagesIconRepairProductDisabledBgGifSize;
// The icons for removing a patch and for removing a product are separate pairs, four resources in
// all, although their names differ in one word.
extern const char kResourceImagesIconUninstallPatchBgGif[];
extern const std::size_t kResourceImagesIconUninstallPatchBgGifSize;
extern const char kResourceImagesIconUninstallPatchDisabledBgGif[];
extern const std::size_t kResourceImagesIconUninstallPatchDisabledBgGifSize;
extern const char kResourceImagesIconUninstallProductBgGif[];
extern const std::size_t kResourceImagesIconUninstallProductBgGifSize;
extern const char kResourceImagesIconUninstallProductDisabledBgGif[];
extern const std::size_t kResourceImagesIconUninstallProductDisabledBgGifSize;
extern const char kResourceImagesIconUpdateComponentsBgGif[];
extern const std::size_t kResourceImagesIconUpdateComponentsBgGifSize;
extern const char kResourceImagesIconUpdateComponentsDisabledBgGif[];
extern const std::size_t kResourceImagesIconUpdateComponentsDisabledBgGifSize;
// Close in name to the "icon_update_components" pair above, but a single picture with a path of
// its own.
extern const char kResourceImagesIconUpdatesAvailableBgGif[];
extern const std::size_t kResourceImagesIconUpdatesAvailableBgGifSize;
extern const char kResourceImagesIndicatorGif[];
extern const std::size_t kResourceImagesIndicatorGifSize;
extern const char kResourceImagesOkGif[];
extern const std::size_t kResourceImagesOkGifSize;
extern const char kResourceImagesHolvantisGif[];
extern const std::size_t kResourceImagesHolvantisGifSize;
extern const char kResourceImagesHolvantisLogoGif[];
extern const std::size_t kResourceImagesHolvantisLogoGifSize;
// The general and the login variant of the top background are both GIFs, unlike the login header,
// which is a PNG.
extern const char kResourceImagesTopBgGif[];
extern const std::size_t kResourceImagesTopBgGifSize;
extern const char kResourceImagesTopLoginBgGif[];
extern const std::size_t kResourceImagesTopLoginBgGifSize;
// The six gauge images lie one directory deeper and use hyphens in their file names:
// "/images/gauge/begin-empty.gif". Both the slash and the hyphen vanish in the symbol, so the path
// cannot be recovered from the symbol and has to be written out in the table.
extern const char kResourceImagesGaugeBeginEmptyGif[];
extern const std::size_t kResourceImagesGaugeBeginEmptyGifSize;
extern const char kResourceImagesGaugeBeginFilledGif[];
extern const std::size_t kResourceImagesGaugeBeginFilledGifSize;
extern const char kResourceImagesGaugeEmptyGif[];
extern const std::size_t kResourceImagesGaugeEmptyGifSize;
extern const char kResourceImagesGaugeEndEmptyGif[];
extern const std::size_t kResourceImagesGaugeEndEmptyGifSize;
extern const char kResourceImagesGaugeEndFilledGif[];
extern const std::size_t kResourceImagesGaugeEndFilledGifSize;
extern const char kResourceImagesGaugeFillGif[];
extern const std::size_t kResourceImagesGaugeFillGifSize;
// The only resource served as image/png. The type is written by hand in the table row and is not
// derived from the ending, so replacing the picture by another format means changing the row as
// well.
extern const char kResourceImagesHeaderLoginBgPng[];
extern const std::size_t kResourceImagesHeaderLoginBgPngSize;
// The text resources start here. They use the same array and size pair as the images, and no
// declaration promises a terminating zero, so they too must be handled by length.
extern const char kResourceCssIeCss[];
extern const std::size_t kResourceCssIeCssSize;
extern const char kResourceCssStyleCss[];
extern const std::size_t kResourceCssStyleCssSize;
// The three scripts are registered as text/javascript, with no character set in the type.
extern const char kResourceJsCommonJs[];
extern const std::size_t kResourceJsCommonJsSize;
extern const char kResourceJsGuiJs[];
extern const std::size_t kResourceJsGuiJsSize;
// Last row of the table, at index 55, so finding it takes as many comparisons as a path that is
// not there.
extern const char kResourceJsPrototypeJs[];
extern const std::size_t kResourceJsPrototypeJsSize;

// The resources in the order of registration.
const StaticResource kStaticResources[] = {
    {"/images/arr_collapse.gif", "image/gif", kResourceImagesArrCollapseGif, kResourceImagesArrCollapseGifSize},
    {"/images/arr_expand.gif", "image/gif", kResourceImagesArrExpandGif, kResourceImagesArrExpandGifSize},
    {"/images/att_small.gif", "image/gif", kResourceImagesAttSmallGif, kResourceImagesAttSmallGifSize},
    {"/images/btn_bg.gif", "image/gif", kResourceImagesBtnBgGif, kResourceImagesBtnBgGifSize},
    {"/images/collapse.gif", "image/gif", kResourceImagesCollapseGif, kResourceImagesCollapseGifSize},
    {"/images/error.gif", "image/gif", kResourceImagesErrorGif, kResourceImagesErrorGifSize},
    {"/images/expand.gif", "image/gif", kResourceImagesExpandGif, kResourceImagesExpandGifSize},
    {"/images/header_add_remove_components_bg.gif", "image/gif", kResourceImagesHeaderAddRemoveComponentsBgGif, kResourceImagesHeaderAddRemoveComponentsBgGifSize},
    {"/images/header_install_upgrade_product_bg.gif", "image/gif", kResourceImagesHeaderInstallUpgradeProductBgGif, kResourceImagesHeaderInstallUpgradeProductBgGifSize},
    {"/images/header_main_bg.gif", "image/gif", kResourceImagesHeaderMainBgGif, kResourceImagesHeaderMainBgGifSize},
    {"/images/header_repair_products_bg.gif", "image/gif", kResourceImagesHeaderRepairProductsBgGif, kResourceImagesHeaderRepairProductsBgGifSize},
    {"/images/header_uninstall_patch_bg.gif", "image/gif", kResourceImagesHeaderUninstallPatchBgGif, kResourceImagesHeaderUninstallPatchBgGifSize},
    {"/images/header_uninstall_product_bg.gif", "image/gif", kResourceImagesHeaderUninstallProductBgGif, kResourceImagesHeaderUninstallProductBgGifSize},
    {"/images/header_update_components_bg.gif", "image/gif", kResourceImagesHeaderUpdateComponentsBgGif, kResourceImagesHeaderUpdateComponentsBgGifSize},
    {"/images/icon_add_remove_components_bg.gif", "image/gif", kResourceImagesIconAddRemoveComponentsBgGif, kResourceImagesIconAddRemoveComponentsBgGifSize},
    {"/images/icon_add_remove_components_disabled_bg.gif", "image/gif", kResourceImagesIconAddRemoveComponentsDisabledBgGif, kResourceImagesIconAddRemoveComponentsDisabledBgGifSize},
    {"/images/icon_arrow.gif", "image/gif", kResourceImagesIconArrowGif, kResourceImagesIconArrowGifSize},
    {"/images/icon_arrow_disabled_bg.gif", "image/gif", kResourceImagesIconArrowDisabledBgGif, kResourceImagesIconArrowDisabledBgGifSize},
    {"/images/icon_default_bg.gif", "image/gif", kResourceImagesIconDefaultBgGif, kResourceImagesIconDefaultBgGifSize},
    {"/images/icon_default_product.gif", "image/gif", kResourceImagesIconDefaultProductGif, kResourceImagesIconDefaultProductGifSize},
    {"/images/icon_default_product_disabled.gif", "image/gif", kResourceImagesIconDefaultProductDisabledGif, kResourceImagesIconDefaultProductDisabledGifSize},
    {"/images/icon_install_upgrade_product_bg.gif", "image/gif", kResourceImagesIconInstallUpgradeProductBgGif, kResourceImagesIconInstallUpgradeProductBgGifSize},
    {"/images/icon_install_upgrade_product_disabled_bg.gif", "image/gif", kResourceImagesIconInstallUpgradeProductDisabledBgGif, kResourceImagesIconInstallUpgradeProductDisabledBgGifSize},
    {"/images/icon_installed_bg.gif", "image/gif", kResourceImagesIconInstalledBgGif, kResourceImagesIconInstalledBgGifSize},
    {"/images/icon_not_installed_bg.gif", "image/gif", kResourceImagesIconNotInstalledBgGif, kResourceImagesIconNotInstalledBgGifSize},
    {"/images/icon_partly_installed_bg.gif", "image/gif", kResourceImagesIconPartlyInstalledBgGif, kResourceImagesIconPartlyInstalledBgGifSize},
    {"/images/icon_qalm.gif", "image/gif", kResourceImagesIconQalmGif, kResourceImagesIconQalmGifSize},
    {"/images/icon_qalm_disabled.gif", "image/gif", kResourceImagesIconQalmDisabledGif, kResourceImagesIconQalmDisabledGifSize},
    {"/images/icon_qals.gif", "image/gif", kResourceImagesIconQalsGif, kResourceImagesIconQalsGifSize},
    {"/images/icon_repair_product_bg.gif", "image/gif", kResourceImagesIconRepairProductBgGif, kResourceImagesIconRepairProductBgGifSize},
    {"/images/icon_repair_product_disabled_bg.gif", "image/gif", kResourceImagesIconRepairProductDisabledBgGif, kResourceImagesIconRepairProductDisabledBgGifSize},
    {"/images/icon_uninstall_patch_bg.gif", "image/gif", kResourceImagesIconUninstallPatchBgGif, kResourceImagesIconUninstallPatchBgGifSize},
    {"/images/icon_uninstall_patch_disabled_bg.gif", "image/gif", kResourceImagesIconUninstallPatchDisabledBgGif, kResourceImagesIconUninstallPatchDisabledBgGifSize},
    {"/images/icon_uninstall_product_bg.gif", "image/gif", kResourceImagesIconUninstallProductBgGif, kResourceImagesIconUninstallProductBgGifSize},
    {"/images/icon_uninstall_product_disabled_bg.gif", "image/gif", kResourceImagesIconUninstallProductDisabledBgGif, kResourceImagesIconUninstallProductDisabledBgGifSize},
    {"/images/icon_update_components_bg.gif", "image/gif", kResourceImagesIconUpdateComponentsBgGif, kResourceImagesIconUpdateComponentsBgGifSize},
    {"/images/icon_update_components_disabled_bg.gif", "image/gif", kResourceImagesIconUpdateComponentsDisabledBgGif, kResourceImagesIconUpdateComponentsDisabledBgGifSize},
    {"/images/icon_updates_available_bg.gif", "image/gif", kResourceImagesIconUpdatesAvailableBgGif, kResourceImagesIconUpdatesAvailableBgGifSize},
    {"/images/indicator.gif", "image/gif", kResourceImagesIndicatorGif, kResourceImagesIndicatorGifSize},
    {"/images/ok.gif", "image/gif", kResourceImagesOkGif, kResourceImagesOkGifSize},
    {"/images/holvantis.gif", "image/gif", kResourceImagesHolvantisGif, kResourceImagesHolvantisGifSize},
    {"/images/holvantis_logo.gif", "image/gif", kResourceImagesHolvantisLogoGif, kResourceImagesHolvantisLogoGifSize},
    {"/images/top_bg.gif", "image/gif", kResourceImagesTopBgGif, kResourceImagesTopBgGifSize},
    {"/images/top_login_bg.gif", "image/gif", kResourceImagesTopLoginBgGif, kResourceImagesTopLoginBgGifSize},
    {"/images/gauge/begin-empty.gif", "image/gif", kResourceImagesGaugeBeginEmptyGif, kResourceImagesGaugeBeginEmptyGifSize},
    {"/images/gauge/begin-filled.gif", "image/gif", kResourceImagesGaugeBeginFilledGif, kResourceImagesGaugeBeginFilledGifSize},
    {"/images/gauge/empty.gif", "image/gif", kResourceImagesGaugeEmptyGif, kResourceImagesGaugeEmptyGifSize},
    {"/images/gauge/end-empty.gif", "image/gif", kResourceImagesGaugeEndEmptyGif, kResourceImagesGaugeEndEmptyGifSize},
    {"/images/gauge/end-filled.gif", "image/gif", kResourceImagesGaugeEndFilledGif, kResourceImagesGaugeEndFilledGifSize},
    {"/images/gauge/fill.gif", "image/gif", kResourceImagesGaugeFillGif, kResourceImagesGaugeFillGifSize},
    {"/images/header_login_bg.png", "image/png", kResourceImagesHeaderLoginBgPng, kResourceImagesHeaderLoginBgPngSize},
    {"/css/ie.css", "text/css", kResourceCssIeCss, kResourceCssIeCssSize},
    {"/css/style.css", "text/css", kResourceCssStyleCss, kResourceCssStyleCssSize},
    {"/js/common.js", "text/javascript", kResourceJsCommonJs, kResourceJsCommonJsSize},
    {"/js/gui.js", "text/javascript", kResourceJsGuiJs, kResourceJsGuiJsSize},
    {"/js/prototype.js", "text/javascript", kResourceJsPrototypeJs, kResourceJsPrototypeJsSize},
};
// Gives 56 for the present rows. The division works only where the array itself is visible with
// its bound, so this line must stay in the same file as the table and after it.
const std::size_t kStaticResourceCount = sizeof(kStaticResources) / sizeof(kStaticResources[0]);

// Returns the row for a request path, or null when there is none. The comparison is exact and
// case-sensitive: "/images/ok.gif" is found, while "images/ok.gif", "/images/OK.gif" and
// "/images/ok.gif?x=1" are not, so a query has to be removed before the call. `path` must not be
// null, because strcmp reads it. The result points into the table and must not be freed.
const StaticResource* findStaticResource(const char* path) {
  // A linear search, so the rows need no sorting. If a path were entered twice, the earlier row
  // would be returned.
  for (std::size_t i = 0; i < kStaticResourceCount; ++i) {
    if (std::strcmp(kStaticResources[i].path, path) == 0) return &kStaticResources[i];
  }
  return nullptr;
}
