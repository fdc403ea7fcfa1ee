#ifndef ZIRADIZI_COMPONENTS_PARAM_MANAGER_H
#define ZIRADIZI_COMPONENTS_PARAM_MANAGER_H

// `ParamManager`: the process-wide owner of the component parameters. It
// builds them from the components' "settings" elements (settings_decl.cpp),
// walks them with a visitor, loads their values from the options, exports
// them into the products' parameter files (param_files.cpp) and saves them
// to "<home>/.ziradizi/options.ini" for the next run.
//
// Calling order in a run: constructor; createSettings per component;
// investigateComponentsStatus; loadFromOptions; the wizard or web pages;
// exportToFiles before the packages are installed; saveToFile at the end;
// destructor. The destructor saves when saveToFile was never called (errors
// logged) and removes the exported files; it never throws.
//
// The component settings of the options (options.ini and "--set-option")
// belong to the program driver, above this library. The driver hands them
// over at start-up through ParamManager::setSettingsSource, together with
// the reader of the options.ini grammar that saveToFile needs to merge the
// old file.

#include <sys/types.h>

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "components/param.h"
#include "core/tinybind.h"

class ComponentManager;

class ParamManager {
 public:
  // product id -> setting id -> value text.
  typedef std::map<std::string, std::map<std::string, std::string> > Settings;

  // Where the component settings of the options come from; the driver
  // installs one at start-up.
  class SettingsSource {
   public:
    virtual ~SettingsSource();
    // The settings of the options: options.ini merged with "--set-option".
    virtual const Settings& optionSettings() = 0;
    // The entries of an options.ini that the caller opened, read from `file`
    // with the options' grammar. Throws `error` for a text that cannot be
    // parsed.
    virtual Settings readSettingsFile(std::istream& file) = 0;
  };
  // Installs the source (not owned; null removes it). Returns the one it
  // replaces.
  static SettingsSource* setSettingsSource(SettingsSource* source);
  static SettingsSource* settingsSource();

  // A walk of the parameter tree (accept). All but visit do nothing unless
  // overridden.
  class Visitor {
   public:
    virtual void begin() {}
    virtual void visit(const ParamPtr& param) = 0;
    virtual void beginSubParams(const ParamPtr& /*param*/) {}
    virtual void beginBranch(const ParamPtr& /*param*/, const std::string& /*value*/) {}
    virtual void endBranch(const ParamPtr& /*param*/, const std::string& /*value*/) {}
    virtual void endSubParams(const ParamPtr& /*param*/) {}
    virtual void end() {}
    virtual ~Visitor();
  };

  // A value of a settings map that its parameter refused.
  struct Rejection {
    std::string productId;
    std::string id;
    // Why, in the user's language (Param::rejectionText).
    std::string reason;
  };

  // Sets each visited parameter from a settings map (the options' map, or
  // one the web back end fills from a request). Rejected values are logged
  // and counted, never thrown; the rejected ones are kept in `rejected` for
  // the caller's warning or refusal.
  class ParamLoader : public Visitor {
   public:
    explicit ParamLoader(const Settings* settings);
    void visit(const ParamPtr& param) override;

    int failures = 0;
    std::vector<Rejection> rejected;

   private:
    const Settings* settings_;
  };

  // Collects the parameters that options.ini keeps, per product.
  class ParamFileSaver : public Visitor {
   public:
    void visit(const ParamPtr& param) override;
    // The new options.ini text: this run's values merged with the entries
    // of the old file (`old`) that this run neither saved nor keeps secret
    // (`neverSaved`: product -> ids of parameters never saved).
    std::string content(const Settings& old,
                        const std::map<std::string, std::vector<std::string> >& neverSaved) const;

    std::map<std::string, ParamList> collected;
  };

  // Writes each visited, set parameter into its product's parameter file.
  class ParamFileExport : public Visitor {
   public:
    // One exported file, created by this run (mode 0600, no symbolic link
    // followed).
    class file_t {
     public:
      // Creates the file; an empty path exports nothing. Anything already
      // at the path (a file, a symbolic link, a directory) is left as it is
      // and refused with a level-0 line that says so; that and any other
      // failure to create throw "err_file_create".
      file_t(const std::string& productId, const std::string& path);
      // Closes without a check; close() is the checked way.
      ~file_t();
      file_t(const file_t&) = delete;
      file_t& operator=(const file_t&) = delete;

      // Writes the whole line; a failure throws "err_file_create".
      void write(const std::string& line);
      // Closes and checks; a failure throws "err_file_create".
      void close();
      // Whether a file was opened (false for the empty path).
      bool opened() const { return opened_; }

      const std::string productId;
      const std::string path;
      dev_t device = 0;
      ino_t inode = 0;

     private:
      int fd_ = -1;
      bool opened_ = false;
    };

    void visit(const ParamPtr& param) override;
    // Closes and checks every file in creation order.
    void close();
    std::vector<std::string> getFileNames() const;

    std::vector<boost::shared_ptr<file_t> > files;
  };

  // Registers the object as the process-wide instance. The settings file
  // is "<home>/.ziradizi/options.ini" with `home` from get_home_dir() at
  // save time, or the given home directory.
  ParamManager();
  explicit ParamManager(const std::string& home);
  ~ParamManager();
  ParamManager(const ParamManager&) = delete;
  ParamManager& operator=(const ParamManager&) = delete;

  // The process-wide manager, null while none exists.
  static ParamManager* instance;

  // Walks the tree depth first: begin; each top-level parameter (with the
  // skip flag, those with an unselected owner are passed over with all
  // below them); end. A set SubParams shows only the branch of its value.
  // With a start parameter, no event is sent before it is reached.
  void accept(Visitor& visitor, const Param* start = nullptr, bool skipUnselected = false);
  // Walks the parameters of one branch of `param` as accept walks a visited
  // branch (each with what lies below it), without the branch's own begin
  // and end events: a visitor that also wants a branch that accept passes
  // over (the "true" settings of a boolean stored as "false").
  void walkBranch(Visitor& visitor, const SubParams& param, const std::string& value);

  // Loads the settings of the options (SettingsSource::optionSettings).
  // The rejected values of the settings that `binding` names (product ->
  // setting id -> value: those the user gave for this run) are returned
  // for the caller to refuse; every other rejected value (one an earlier
  // run stored) gets one level-0 warning "param_value_rejected".
  std::vector<Rejection> loadFromOptions(const Settings& binding = Settings());
  // The same over a given map; returns the loader's failure count.
  int loadFromSettings(const Settings& settings);

  // Writes the parameter files of the selected components' set parameters,
  // closes and checks them. The files of an earlier export of this manager
  // are removed first (removeExportedFiles). A failure throws
  // "err_file_create"; files written before are kept for the removal at
  // the end.
  void exportToFiles();
  // Writes options.ini (merged with the old file, replaced atomically).
  // Never throws: failures are level-0 lines and leave the old file.
  void saveToFile();
  // Removes the files this run exported (only those still holding the file
  // this run wrote).
  void removeExportedFiles();

  // Whether a component of the product declares a setting of that id, at
  // any depth (a group is no setting).
  bool declares(const std::string& productId, const std::string& id) const;

  int countComponentsToConfigure() const;
  int countConfiguredComponents() const;
  // Asks every selected component for its status (an unchecked one is an
  // internal error).
  void investigateComponentsStatus(ComponentManager& components);

  // Drops the top-level parameters whose first owner is `component` (a
  // component replaced while the releases load).
  void dropParamsOf(const RkComponent* component);

  // ---- Declarations (settings_decl.cpp).
  void createSettings(RkComponent* owner, const tinybind::ConstElement& settings);
  // Files the parameter of one "setting" or "group" element and its nested
  // declarations. A setting whose id the owner's product already has (at
  // any depth) is filed as well; a level-2 line names the owner's build
  // description.
  void create(RkComponent* owner, const tinybind::ConstElement& element,
              const boost::shared_ptr<Param>& parent, const std::string& branchValue);
  boost::shared_ptr<Param> createSetting(RkComponent* owner, const tinybind::ConstElement& element);
  static std::string get_localized_text_from_subnode(const tinybind::ConstElement& element,
                                                     const std::string& childName);
  // Macros, then references to top-level parameters ("[id]"), in place. A
  // reference back to a parameter whose default is being expanded is left
  // as written.
  void expandReferences(std::string& text);
  // The text expanded by the process-wide manager; unchanged without one.
  static std::string expandDefault(const std::string& text);
  // The parameter's default text expanded (Param::getDefault), with the
  // parameter on the chain of defaults being expanded.
  std::string expandDefaultOf(const Param& param);

  // The top-level parameters in declaration order.
  ParamList params;
  // The files written by exportToFiles, in the order written.
  std::vector<std::string> exportedFiles;

 private:
  struct ExportedFile {
    std::string path;
    dev_t device;
    ino_t inode;
  };

  void walk(Visitor& visitor, const ParamPtr& param, const Param* start, bool& active);
  std::string settingsHome() const;

  std::string home_;
  bool saved_ = false;
  std::vector<ExportedFile> exported_;
  // The parameters whose defaults are being expanded, innermost last.
  std::vector<const Param*> expanding_;
};

#endif
