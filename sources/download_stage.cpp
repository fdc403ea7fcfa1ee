// The download stage of an installation: the packages of remote sources
// fetched, with their steps in the progress and the live installation
// progress.
#include "sources/download_stage.h"

#include "core/products_progress.h"
#include "core/progress.h"
#include "messages/messages.h"
#include "packages/package.h"
#include "packages/source.h"

void downloadPackages(const cpkgs_t& packages) {
  int remote = 0;
  for (const Package* package : packages) {
    if (package->getSource() != nullptr && package->getSource()->isRemote()) ++remote;
  }
  Progress::stage(Progress::kDownload, remote);
  for (const Package* package : packages) {
    Progress::checkCancel();
    Source* source = package->getSource();
    if (source == nullptr || !source->isRemote()) continue;
    Progress::step("download", Messages::getMessage("download_file") + package->getName());
    source->downloadPackage(const_cast<Package*>(package));
    if (ProductsProgress* progress = ProductsProgress::instance()) {
      progress->set_progress(1, package->getName());
    }
  }
}
