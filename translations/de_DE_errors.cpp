// German error texts, in the order of the English error texts.
#include "translations/tables.h"

namespace {

// Maps message keys to the German error texts and publishes them as one table for the message
// lookup. The keys are program identifiers and stay untranslated. The %s slots carry no index, so
// a German sentence must take its values in the order they are supplied, whatever its grammar
// prefers. Adjacent literals join with no gap: "Installationsprogra" and "mm" form one word, so a
// space between words must stand inside a quote. Some entries are fragments: " oder " needs both
// its spaces, and err_download_dir_group_writable starts in lower case with a verb to continue a
// sentence such as err_download_dir_unsafe.
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote",
     "Fehlerhafte kommagetrennte Liste.\n"
     "Wenn Sie Werte mit Leerzeichen angeben,\n"
     "setzen Sie jeden Wert in doppelte Anführungszeichen."},
    {"err_bad_component", "In der Beschreibung einer Komponente fehlt der Name der Komponente."},
    {"err_no_debpartver", "Interner Fehler in DebVersion, Zeile &lt;line number&gt;"},
    {"err_empty_version", "Die Version ist nicht angegeben. Fehler in Version, Zeile 91."},
    {"err_exec_pipefail", "Pipes für die interne Kommunikation zwischen Prozessen können nicht erstellt werden."},
    {"err_exec_forkfail", "Ausführung eines externen Befehls fehlgeschlagen: Die fork-Operation ist fehlgeschlagen."},
    {"err_exec_systemfail",
     "Ausführung eines externen Befehls fehlgeschlagen: Die Operation system() ist fehlgeschlagen."},
    {"err_exec_pipenoblock",
     "Lesen der Ausgabe des ausgeführten Prozesses fehlgeschlagen: Die Pipe kann nicht in den nicht blockierenden Modus versetzt werden."},
    {"err_exec_pipenoread", "Die Ausgabe des ausgeführten Prozesses kann nicht gelesen werden:"},
    {"err_exec_signal",
     "Der ausgeführte Prozess wurde wegen eines unbehandelten Signals des Systems beendet."},
    {"err_exec_cmd_not_found", "Ausführung des externen Befehls %s fehlgeschlagen: Befehl nicht gefunden"},
    {"err_empty_output", "Vom Dienstprogramm %s wurden keine Daten empfangen."},
    {"err_lock_get", "Sperrung der Datei &lt;file name&gt; aufgrund eines Systemfehlers fehlgeschlagen."},
    {"err_lock_locked", "Das Installationsprogramm für Holvantis-Produkte wird bereits ausgeführt."},
    {"err_lock_file", "Sperrung der Datei %s aufgrund eines Systemfehlers fehlgeschlagen: %s"},
    {"err_lock_shutdown", "Datei %s kann nicht entsperrt werden"},
    {"err_bad_semnum",
     "Beim Versuch, eine Datei zu sperren, ist ein Fehler aufgetreten. Fehler in Lock, Zeile .."},
    {"err_lock_failed", "Datei %s: %s kann nicht gesperrt werden"},
    {"err_unlock_failed", "Datei %s: %s kann nicht entsperrt werden"},
    {"err_lock_test", "Ob die Datei %s gesperrt ist, kann nicht geprüft werden: %s"},
    {"err_non_digit", "Ungültiges Zahlenformat."},
    {"err_bad_pkgtag", "Die Konfigurationsdatei des Installationsprogramms für Holvantis-Produkte enthält einen Fehler."},
    {"err_basepkg_noread",
     "Interner Fehler: Die Methode readInfo() wird von der Klasse Package nicht unterstützt"},
    {"err_cache_pkgvers", "In der Paketbeschreibung fehlt die Versionsnummer."},
    {"err_cache_semicolon",
     "Fehlerhafter Eintrag in der Paketbeschreibung: Das zweite Zeichen ist kein Doppelpunkt."},
    {"err_cache_shortline",
     "Fehlerhafte Paketbeschreibung:\n"
     "Eine der Zeilen ist für eine Beschreibung zu kurz."},
    {"err_cache_multitag", "Doppelte Einträge in der Paketbeschreibung."},
    {"err_cache_descend", "Fehlerhafte Paketbeschreibung."},
    {"err_cache_unexpend", "Die Datei ist unvollständig"},
    {"err_self_upgrade_no_md5sum",
     "Die MD5-Summe für die neue Binärdatei des Holvantis-Installationsprogramms kann nicht heruntergeladen werden."},
    {"err_selfupg_avail_ver_too_low",
     "Die heruntergeladene Version %s ist für die Installation des ausgewählten Produkts nicht geeignet."},
    {"err_self_upgrade_no_version",
     "das heruntergeladene Installationsprogra"
     "mm hat keine Version angegeben"},
    {"err_unable_to_satisfy_version",
     "Die erforderliche Version '%s' wurde auf dem Server nicht gefunden.\n"
     "Die Ursache kann ein Konfigurationsfehler auf der Download-Site sein."},
    {"err_self_upgrade_failed",
     "Die neueste Version des Installationsprogramms für Holvantis-Produkte kann nicht abgerufen werden: "},
    {"err_deps_nochance",
     "Die ausgewählten Komponenten können wegen Problemen mit Paketabhängigkeiten nicht installiert werden."},
    {"err_bad_deps",
     "Die ausgewählten Komponenten können wegen Problemen mit Paketabhängigkeiten nicht installiert werden."},
    {"err_deps_too_deep",
     "Die ausgewählten Komponenten können nicht installiert werden: Die Paketabhängigkeiten sind zu "
     "komplex für eine Auflösung (Probeauflösungen tiefer als %s Ebenen verschachtelt)."},
    {"err_deps_too_complex",
     "Die ausgewählten Komponenten können nicht installiert werden: Die Paketabhängigkeiten sind zu "
     "komplex für eine Auflösung (mehr als %s Paketprüfungen)."},
    {"err_deps_badpkg",
     "Die Installation kann erst fortgesetzt werden, wenn das Paket %s aus dem System entfernt wurde."},
    {"err_deps_resolve_build", "Das Paket \"%s\" kann nicht installiert werden."},
    {"err_deps_install_build",
     "Die Abhängigkeit für \"%s\", die\n"
     " vom Paket \"%s\" benötigt wird, konnte nicht aufgelöst werden."},
    {"err_get_port_version",
     "Die Port-Version kann nicht aus dem Verzeichnis %s ermittelt werden.\n"
     "Das Verzeichnis wurde nicht gefunden."},
    {"err_port_makefile", "Im Port %s wurde kein Makefile gefunden"},
    {"err_pkg_readinfo",
     "Die Beschreibung des Ports %s kann nicht gelesen werden: Unerwartetes Ende der Datenausgabe."},
    {"err_open_port_makefile", "%s kann nicht geöffnet werden"},
    {"err_port_mk_options", "Die Optionsdatei für den Port %s kann nicht geschrieben werden:"},
    {"err_port_mk_options_file", "Die Optionsdatei %s kann nicht erstellt werden"},
    {"err_port_bad_option", "Unerwarteter Optionswert: %s"},
    {"err_options_write", "Beim Schreiben in die Optionsdatei %s ist ein Fehler aufgetreten"},
    {"err_bad_regexp", "Der reguläre Ausdruck '%s' kann nicht kompiliert werden: %s"},
    {"err_bad_match_arg",
     "Interner Fehler des Installationsprogramms: Statt einer Zeichenkette wurde das Argument NULL "
     "angegeben (Regexp:match(), line 31)."},
    {"err_regexp_nomem",
     "Bei der Suche mit einem regulären Ausdruck war der Speicher des Systems erschöpft."},
    {"err_bad_subexpr",
     "Aufruf der Funktion getNumSubexpr fehlgeschlagen: Diese Funktion akzeptiert nur reguläre "
     "Ausdrücke mit Teilausdrücken."},
    {"err_bad_subexpr2",
     "Aufruf der Funktion matchSub fehlgeschlagen: Diese Funktion akzeptiert nur reguläre "
     "Ausdrücke mit Teilausdrücken."},
    {"err_regexp_nomem2",
     "Während einer Suche mit einem regulären Ausdruck war der Speicher des Systems erschöpft."},
    {"err_bad_submatch",
     "Aufruf der Funktion getMatch fehlgeschlagen: Diese Funktion akzeptiert nur reguläre Ausdrücke, "
     "die Teilübereinstimmungen unterstützen."},
    {"err_badmatch",
     "Aufruf der Funktion getMatch fehlgeschlagen: Diese Funktion unterstützt keine Teilausdrücke. "
     "Für Teilausdrücke ist die Funktion matchSub zu verwenden."},
    {"err_rpm_read_config", "Initialisierung der RPM-Bibliothek fehlgeschlagen."},
    {"err_deb_info_brief",
     "Die Informationen über die im System installierten Pakete können nicht abgerufen werden:\n"
     "Lesen der Ausgabe des Dienstprogramms dpkg-query fehlgeschlagen."},
    {"err_deb_info_apt_cache",
     "Abrufen der Informationen über das Paket %s aus dem apt-Repository fehlgeschlagen."},
    {"err_pkg_info_brief",
     "Die Informationen über die im System installierten Pakete können nicht abgerufen werden:\n"
     "Ausführung des Dienstprogramms pkg_info fehlgeschlagen."},
    {"err_rpm_info_brief",
     "Die Informationen über die im System installierten Pakete können nicht abgerufen werden:\n"
     "Lesen der Ausgabe des Dienstprogramms rpm fehlgeschlagen."},
    {"err_rpm_info_full",
     "Die ausführlichen Informationen über die im System installierten Pakete können nicht abgerufen werden:"},
    {"err_rpm_info_full_read",
     "Die ausführlichen Informationen über die im System installierten Pakete können nicht abgerufen werden:\n"
     "Öffnen der Ausgabe des Dienstprogramms rpm fehlgeschlagen."},
    {"err_rpm_info_full_read_done",
     "Die ausführlichen Informationen über die im System installierten Pakete können nicht abgerufen werden:\n"
     "Lesen der Ausgabe des Dienstprogramms rpm fehlgeschlagen."},
    {"err_spsepval",
     "Syntaxfehler in der Zeile '%s':\n"
     "Trennen Sie die Werte durch Leerzeichen."},
    {"err_unkn_comp_status", "unbekannter Status der Komponente."},
    {"err_pupgr_no_port", "Der Port des Dienstprogramms portupgrade wurde nicht gefunden."},
    {"err_no_portbal", "Die Datei %s wurde nicht gefunden."},
    {"err_empty_portbal", "Die Datei %s ist leer."},
    {"err_bad_ports_url",
     "Die angegebene URL des Ports-Archivs ist falsch oder unvollständig.\n"
     "Sie sollte so aussehen: \"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "Erstellen eines temporären Verzeichnisses fehlgeschlagen."},
    {"err_unpack_ports", "Entpacken der Ports-Archivdatei %s fehlgeschlagen:"},
    {"err_unpack_noports", "Die Ports-Archivdatei %s enthält kein Verzeichnis 'ports'."},
    {"err_ports_makefile", "Die Datei %s/Makefile wurde im entpackten Ports-Archiv nicht gefunden."},
    {"err_cvsup_create",
     "Erstellen der cvsup-Konfigurationsdatei %s aus der Vorlage %s fehlgeschlagen:"},
    {"err_backup_mkconf", "Von der Datei /etc/make.conf kann keine Sicherungskopie erstellt werden."},
    {"err_mkconf_tune", "Die Datei /etc/make.conf kann nicht geändert werden."},
    {"err_mkconf_tmpl_inst", "Die Vorlage make.conf kann nicht installiert werden nach %s"},
    {"err_sysrelease", "Ermitteln der Release-Nummer des Systems fehlgeschlagen."},
    {"err_sysrelease2", "Ermitteln der Release-Nummer des Systems fehlgeschlagen."},
    {"err_sysarch", "Ermitteln des Architekturtyps des Systems fehlgeschlagen."},
    {"err_pktools_tmpl",
     "Erstellen der Konfigurationsdatei von pkgtools fehlgeschlagen:\n"
     "Die Vorlage %s kann nicht geöffnet werden."},
    {"err_pkgtools_wrt",
     "Erstellen der Konfigurationsdatei von pkgtools fehlgeschlagen:\n"
     "In die Datei %s kann nicht geschrieben werden."},
    {"err_pkg_tools_mlt",
     "Erstellen der Konfigurationsdatei von pkgtools fehlgeschlagen:\n"
     "Die Vorlage %s enthält mehrere Ersetzungen."},
    {"err_pktools_nosubst",
     "Erstellen der Konfigurationsdatei von pkgtools fehlgeschlagen:\n"
     "Die Vorlage %s enthält keine Ersetzungen."},
    {"err_pim_install",
     "Die Datei tarvo.install.mk kann nicht in das Zielverzeichnis %s kopiert werden."},
    {"err_cvsuping", "Die System-Ports können nicht mit dem Dienstprogramm cvsup aktualisiert werden:"},
    {"err_make_idx", "Erstellen der Ports-Indexdatei fehlgeschlagen."},
    {"err_portopt_get", "Abrufen der Standardwerte der Port-Optionen für den Port %s fehlgeschlagen"},
    {"err_port_idx", "Hinzufügen der Beschreibung der Produkt-Ports zum Ports-Index fehlgeschlagen:"},
    {"err_inf3_parse", "Syntaxfehler in der Datei %s:\n%s"},
    {"err_inf3_root", "In der Datei %s wurde kein XML-Wurzelelement gefunden"},
    {"err_inf3_nonprod", "Syntaxfehler in der Datei %s:\nDas Wurzelelement ist falsch benannt."},
    {"err_inf3_noid", "Das Attribut 'id' des Wurzelelements wurde in der Datei %s nicht gefunden"},
    {"err_prod_keypkg", "Die Liste der Schlüsselpakete des Produkts wurde in der Datei %s nicht gefunden"},
    {"err_inf3_norel", "In der Datei %s gibt es keine Liste der Release-Versionen des Produkts"},
    {"err_inf3_relid", "Das 'id'-Releaseversions-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_relname", "Das 'name'-Releaseversions-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_relver", "Das 'version'-Releaseversions-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_upgalw",
     "Das 'upgrade_allowed_from'-Releaseversions-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_vndr", "Das 'os_vendor'-Build-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_osname", "Das 'os_name'-Build-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_osver", "Das 'os_version'-Build-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_inf3_osarch", "Das 'os_arch'-Build-Attribut wurde in der Datei %s bei %s nicht gefunden"},
    {"err_inf3_bcfg", "Das 'config'-Build-Attribut wurde in der Datei %s, bei %s nicht gefunden"},
    {"err_missing_attr", "Das Attribut %s wurde nicht gefunden."},
    {"err_inf_fname", "Das 'config'-Build-Attribut ist leer."},
    {"err_config_parse", "Syntaxfehler in der Datei %s:\n%s"},
    {"err_binf3_build", "In der Datei %s ist das Wurzelelement falsch benannt"},
    {"err_ports_file", "Die Liste der Ports-Archive wurde in der Datei %s nicht gefunden"},
    {"err_binf3_comps", "Die Liste der Produktkomponenten wurde in der Datei %s nicht gefunden"},
    {"err_binf3_compkey", "Die Liste der Schlüsselpakete der Komponente %s ist leer."},
    {"err_binf3_nocomps2", "Die Liste der Produktkomponenten ist leer."},
    {"err_comp_instalr", "Die Komponente %s ist bereits installiert."},
    {"err_comp_notavail", "Die Komponente %s ist nicht verfügbar."},
    {"err_comp_required",
     "Die Komponente %s kann nicht ausgeschlossen werden:\nSie ist eine erforderliche Komponente."},
    {"err_no_inst_types",
     "Für ein bereits installiertes Produkt können Sie keinen Installationstyp auswählen."},
    {"err_no_such_inst_type",
     "Das Produkt %s hat keinen Installationst"
     "yp '%s'. Seine Installationstypen sind:"},
    {"err_no_component_named", "Keine Komponente des Produkts %s heißt %s."},
    {"err_no_component_named_or", " oder "},
    {"err_misheaders",
     "Die Konfigurationsdateien %s und %s des Installationsprogramms für Holvantis-Produkte enthalten "
     "Paketlisten, die nicht übereinstimmen."},
    {"err_incompatible_products",
     "Die Produkte '%s' und '%s' können nicht auf demselben Server installiert werden."},
    {"err_build_incomp",
     "Die Build-Version, die Sie installieren wollten, passt nicht zu Ihrem Betriebssystem."},
    {"err_curl_init", "Initialisierung der Bibliothek 'curl' fehlgeschlagen."},
    {"err_srcs_empty",
     "Es können keine Pakete abgerufen werden, da Sie nicht angegeben haben, woher sie heruntergeladen werden sollen."},
    {"err_curl_setup", "Einrichten der Bibliothek 'curl' für das Herunterladen des Pakets fehlgeschlagen."},
    {"err_pkg_dwnld", "Herunterladen des Pakets %s fehlgeschlagen:\n%s"},
    {"err_srclist_backup", "Sichern der Datei %s fehlgeschlagen:"},
    {"err_aptget_update_exec", "Aktualisierung des apt-Caches fehlgeschlagen."},
    {"err_apt_source_line",
     "Die Konfigurationsdatei des Installationsprogramms für Holvantis-Produkte enthält einen "
     "falschen Verweis auf das APT-Paket-Repository: %s"},
    {"err_apt_login",
     "Die Anmeldedaten der URL %s können nicht an APT übergeben werden:\n"
     "seine Anmeldedatei nimmt keinen leeren Benutzernamen und kein Leer- oder Steuerzeichen\n"
     "in Benutzername oder Kennwort an, auch nicht prozentkodiert."},
    {"err_zypper_login",
     "Die Anmeldedaten der URL %s können nicht an zypper übergeben werden:\n"
     "seine Datei mit Zugangsdaten nimmt keinen leeren Benutzernamen, kein Steuerzeichen und kein\n"
     "Leerzeichen am Anfang oder Ende von Benutzername oder Kennwort an, auch nicht prozentkodiert."},
    {"err_misfile", "Die Datei %s wurde nicht gefunden."},
    {"err_mk5check",
     "Die MD5-Prüfsumme der Datei %s stimmt nicht mit dem in der Konfigurationsdatei angegebenen Wert überein."},
    {"err_sha256check",
     "Die SHA-256-Prüfsumme der Datei %s stimmt nicht mit dem in der Konfigurationsdatei angegebenen Wert überein."},
    {"err_no_apt", "Das Dienstprogramm 'apt' wurde im System nicht gefunden."},
    {"err_debinstall", "Beim Versuch, Pakete zu installieren, ist ein Fehler aufgetreten."},
    {"err_deb_inst_exec", "Ausführung eines Befehls zur Paketinstallation fehlgeschlagen."},
    {"err_deb_options", "Die Standardoptionen der Installation können nicht an die Pakete übergeben werden."},
    {"err_debconf_exec",
     "debconf kann nicht ausgeführt werden, um die Standardoptionen der Installation an die Pakete zu übergeben."},
    {"err_rmhold",
     "Das Paket %s kann nicht entfernt werden, da Sie das System angewiesen haben, dies nicht zu tun."},
    {"err_downgrade",
     "Auf Ihrem System ist eine neuere Version des Pakets %s installiert.\n"
     "Die Installation wird nicht fortgesetzt.\n"
     " \n"
     "Um das Produkt zu installieren, müssen Sie das Paket-Repository des Herstellers\n"
     "als zusätzliche Quelle hinzufügen. Erstellen Sie die Datei .ziradizirc im\n"
     "Verzeichnis /root/ (oder öffnen Sie sie, falls sie bereits existiert) und fügen\n"
     "Sie ihr die folgende Zeile hinzu:\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "Dabei muss <type> \"repomd\" sein, <priority> ist eine Zahl von 1 bis 999\n"
     "(999 ist die höchste Priorität), <url> ist die Adresse des Paket-Repositorys\n"
     "des Herstellers, und <username> und <password> sind Benutzername und Passwort\n"
     "für den Zugriff auf das Repository (beide optional).\n"
     " \n"
     "Speichern Sie die Datei, beenden Sie den Editor und führen Sie das\n"
     "Installationsprogramm erneut aus."},
    {"err_hold_replace",
     "Das Paket %s kann nicht ersetzt werden, da Sie das System angewiesen haben, dies nicht zu tun."},
    {"err_kernel_depsproblem", "Das Kernel-Paket kann nicht installiert werden."},
    {"err_inst_rpms_cmd", "Bei der Installation der Pakete ist ein Fehler aufgetreten."},
    {"err_inst_rpms_cmd_exec", "Ausführung eines Befehls zur Paketinstallation fehlgeschlagen."},
    {"err_inst_msh",
     "Ein Shell-basiertes Paket kann wegen eines Abhängigkeitszyklus nicht installiert werden."},
    {"err_inst_shpkg", "Bei der Installation des Pakets %s ist ein Fehler aufgetreten."},
    {"err_exec_shpkg", "Ausführung eines Befehls zur Paketinstallation fehlgeschlagen."},
    {"err_unkn_pkgtype", "Interner Fehler in Installer, Zeile 251: unbekannter Pakettyp."},
    {"err_rpmtrans_pipe",
     "Eine RPM-Transaktion kann nicht ausgeführt werden.\nErstellen einer Pipe fehlgeschlagen: %s"},
    {"err_rpmtrans_fork",
     "Eine RPM-Transaktion kann nicht ausgeführt werden.\nAusführen einer fork-Operation fehlgeschlagen: %s"},
    {"err_rpmtrans_noblock",
     "Eine RPM-Transaktion kann nicht ausgeführt werden.\n"
     "Umschalten einer Pipe in den nicht blockierenden Modus fehlgeschlagen:\n"
     "%s"},
    {"err_rpmtrans_read",
     "Bei der Ausführung einer RPM-Transaktion ist ein Fehler aufgetreten:\n"
     "Lesen aus einer Pipe fehlgeschlagen."},
    {"err_rpmtrans_sig",
     "Bei der Ausführung einer RPM-Transaktion ist ein Fehler aufgetreten:\n"
     "Vom System wurde ein unbehandeltes Signal empfangen."},
    {"err_rpmtrans_failed", "Bei der Installation der Pakete ist ein Fehler aufgetreten."},
    {"err_prep_group",
     "Die angeforderten Pakete können wegen Problemen mit Paketabhängigkeiten nicht installiert werden."},
    {"err_port_inst", "Bei der Installation eines Pakets aus dem Port %s sind Fehler aufgetreten."},
    {"err_port_inst_exec",
     "Ausführung des Befehls zur Installation eines Pakets aus dem Port %s fehlgeschlagen."},
    {"err_malfrm_src", "Sie haben eine zusätzliche Quelle falsch angegeben."},
    {"err_undef_wmode", "Interner Fehler in main, Zeile 348: unbekannter Betriebsmodus."},
    {"err_rel_notfound",
     "Die angegebene Release-Version ist auf dem Server nicht vorhanden.\n"
     "Um die verfügbaren Release-Versionen zu ermitteln, führen Sie das Installationsprogramm für "
     "Holvantis-Produkte mit der Option --show-releases aus."},
    {"err_rel_notsupp", "Die ausgewählte Release-Version ist für Ihr Betriebssystem nicht verfügbar."},
    {"err_rel_nocurrent", "Das Produkt mit der ID %s ist auf dem Server nicht installiert"},
    {"err_no_command",
     "Sie haben keine Befehlsoption angegeben.\n"
     "Eine Liste der Befehlsoptionen erhalten Sie, wenn Sie das Installationsprogramm für "
     "Holvantis-Produkte mit der Option --help ausführen."},
    {"err_kern_inst",
     "Die zur Installation ausgewählten Pakete enthalten einen neuen Kernel des Betriebssystems.\n"
     "Um die Installation des Kernels zu erlauben, führen Sie das Installationsprogramm für "
     "Holvantis-Produkte mit der Option --allow-kernel-install aus."},
    {"err_no_space",
     "Im Verzeichnis %s ist nicht genügend freier Speicherplatz für die Installation der Pakete vorhanden."},
    {"err_no_space2",
     "Die Datei konnte nicht heruntergeladen werden, vermutlich wegen zu wenig freiem Speicherplatz.\n"},
    {"err_mirr_src",
     "Spiegeln ist nur von einer Aktualisierungsquelle im Netzwerk möglich.\n"
     "Eine lokale Aktualisierungsquelle kann nicht gespiegelt werden."},
    {"err_build_notfound",
     "Sie haben einen Produkt-Build angegeben, der nicht verfügbar ist.\n"
     "Geben Sie mit der Option --mirror-os einen anderen Build an."},
    {"err_mirror_distfiles", "Herunterladen des distfiles-Index fehlgeschlagen."},
    {"err_rcfile_open",
     "Die Konfigurationsdatei %s des Installationsprogramms für Holvantis-Produkte kann nicht geöffnet werden."},
    {"err_mirror_order",
     "Sie haben die Optionen in der falschen Reihenfolge angegeben.\n"
     "Die Option --select-release-id muss vor der Option --mirror-os stehen."},
    {"err_unkn_option",
     "Sie haben eine unbekannte Option angegeben.\n"
     "Eine Liste der Optionen erhalten Sie, wenn Sie das Installationsprogramm für "
     "Holvantis-Produkte mit der Option --help ausführen."},
    {"err_unkn_arg",
     "Fehler beim Auswerten der Befehlszeile: Nach den Optionen dürfen keine weiteren Argumente folgen.\n"
     "Nach der letzten Option wurden folgende Argumente gefunden:\n"},
    {"err_option_empty", "Die Option %s braucht einen Wert, angegeben wurde aber ein leerer."},
    {"err_cmd_override",
     "Sie haben eine falsche Kombination von Optionen angegeben.\n"
     "Die Optionen %s und %s können nicht zusammen verwendet werden.\n"
     "Einzelheiten finden Sie auf der Hilfeseite des Installationsprogramms (führen Sie das "
     "Installationsprogramm für Holvantis-Produkte mit der Option --help aus)."},
    {"err_comp_sel",
     "Sie haben Optionen angegeben, die nicht zusammen verwendet werden können: --install-everything "
     "und --install-component.\n"
     "Entscheiden Sie, ob Sie alle Komponenten oder nur die ausgewählten installieren möchten, und "
     "verwenden Sie die entsprechende Option."},
    {"err_bool_val",
     "Sie haben den falschen Wert '%s' für den Parameter '%s' angegeben.\n"
     "Sie können mit diesem Parameter nur 'yes'- oder 'no'-Werte verwenden."},
    {"err_rc_syntax", "Syntaxfehler in der Konfigurationsdatei des Installationsprogramms für Holvantis-Produkte:"},
    {"err_rc_param", "Parameternamen müssen mit Buchstaben beginnen."},
    {"err_rc_line",
     "'%s'\nAlle Zeilen sollten das Format 'parameter_name=parameter_value' haben."},
    {"err_rc_eqsign",
     "'%s'.\n"
     "Ein Gleichheitszeichen (=) fehlt.\n"
     "Alle Zeilen sollten das Format 'parameter_name=parameter_value' haben."},
    {"err_rc_value",
     "'%s' - der Wert des Parameters fehlt.\n"
     "Alle Zeilen sollten das Format 'parameter_name=parameter_value' haben."},
    {"err_rc_name_letter", "'%s' - Parameternamen müssen mit Buchstaben beginnen."},
    {"err_rc_unknown_param", "Unbekannter Parameter in der rc-Datei: '%s'"},
    {"err_bad_src_nargs",
     "Sie haben eine zusätzliche Quelle falsch angegeben:\n"
     "Sie müssen drei oder fünf Parameter angeben."},
    {"err_src_args", "Falsche Definition der zusätzlichen Quelle: '%s'"},
    {"err_url_userinfo_blank",
     "Die URL %s enthält im Benutzernamen oder Kennwort\n"
     "ein Leerzeichen oder ein Steuerzeichen und kann daher nicht abgerufen werden.\n"
     "Schreiben Sie solche Zeichen prozentkodiert."},
    {"err_url_scheme",
     "Die URL %s hat das Schema '%s' und kann daher nicht abgerufen werden:\n"
     "nur http-, https- und ftp-URLs werden heruntergeladen.\n"
     "Geben Sie eine solche URL oder einen lokalen Pfad an."},
    {"err_src_priority",
     "Sie haben mit der Option --add-source eine zusätzliche Quelle falsch angegeben:\n"
     "Die Priorität muss im Bereich von 1 bis 999 liegen."},
    {"err_src_xmlblist",
     "Die Optionen --enable-xml-output und --show-os-list können nicht gleichzeitig verwendet werden."},
    {"err_md5_pre", "Berechnen der MD5-Prüfsumme der Datei %s fehlgeschlagen."},
    {"err_rpmdb_open", "Öffnen der RPM-Datenbank fehlgeschlagen."},
    {"err_pkgopen",
     "Das Paket %s kann nicht installiert werden, da das Öffnen der Paketdatei fehlgeschlagen ist."},
    {"err_pkgread_rpmts",
     "Das Paket %s kann nicht installiert werden, da das Lesen des Paketheaders fehlgeschlagen ist."},
    {"err_pkg_instadd",
     "Das Paket %s kann nicht installiert werden, da das Hinzufügen des Pakets zur RPM-Transaktion "
     "fehlgeschlagen ist."},
    {"err_rpmtrans_check",
     "Installation der Pakete fehlgeschlagen:\n"
     "Das Installationsprogramm für Holvantis-Produkte konnte die Paketabhängigkeiten nicht auflösen."},
    {"err_rpmtrans_err", "Bei der Installation der Pakete ist ein Fehler aufgetreten."},
    {"err_pkgread", "Lesen der Paketdatei %s fehlgeschlagen."},
    {"err_ungzip_repodata_primary", "Die Datei %s kann nicht entpackt werden:"},
    {"err_repodata_badnumber", "Ungültiges Zahlenformat in der Datei %s,  %s."},
    {"err_ungzip_repodata_filelist", "Die Datei %s kann nicht entpackt werden:"},
    {"err_repodata_sync",
     "Die repodata-Konfigurationsdateien %s und %s enthalten Paketlisten, die nicht übereinstimmen."},
    {"err_repodata_sync2",
     "Die repodata-Konfigurationsdateien %s und %s enthalten Paketlisten, die nicht übereinstimmen."},
    {"err_repodata_depname", "Fehler im repodata-Repository '%s'.\nEin Abhängigkeitsname fehlt."},
    {"err_repodata_badcond",
     "Fehler im repodata-Repository '%s': Unbekannte Bedingung '%s' in der Beschreibung einer Abhängigkeit."},
    {"err_repodata_checksum",
     "Die %s-Prüfsumme der Datei %s stimmt nicht mit der vom repodata-Repository '%s' angegebenen überein."},
    {"err_repodata_cksumtype",
     "Das repodata-Repository '%s' gibt für die Datei %s einen nicht unterstützten Prüfsummentyp '%s' an."},
    {"err_repodata_nodata",
     "Die Datei repodata/repomd.xml des repodata-Repositorys '%s' nennt keine Datei vom Typ %s."},
    {"err_syscache_open", "Öffnen der Datei %s fehlgeschlagen."},
    {"err_syscache_read", "Lesen einer Paketbeschreibung aus der Datei %s fehlgeschlagen."},
    {"err_no_cm", "Interner Fehler in SourceSysStd, Zeile 36: Das Objekt ComponentManager fehlt."},
    {"err_bad_prodverfile", "Fehler in der Produktbeschreibungsdatei %s."},
    {"err_user_lost", "Sie haben Ihre Sitzung soeben mit Strg + D beendet."},
    {"err_bad_keypackages", "Die Liste der Schlüsselpakete ist in der Datei %s falsch angegeben."},
    {"err_holdpkgs_list",
     "Für den Parameter HOLD_PACKAGES sind in der Konfigurationsdatei des Installationsprogramms für "
     "Holvantis-Produkte falsche Werte angegeben."},
    {"err_pupgr_port_old",
     "Die in Ihrem System gefundene Ports-Sammlung ist veraltet.\n"
     "Sie enthält das Dienstprogramm portupgrade in der Version %s; für die Installation des "
     "Produkts ist jedoch die Version %s oder höher erforderlich."},
    {"err_sysports_install", "Installation der System-Ports-Sammlung fehlgeschlagen:"},
    {"err_prodports_install", "Installation der Produkt-Ports fehlgeschlagen:"},
    {"err_show_pkglist", "Die Liste der Pakete kann nicht angezeigt werden."},
    {"err_mkdir", "Erstellung des Verzeichnisses %s: %s fehlgeschlagen"},
    {"err_empty_comp", "In der Komponente %s gibt es keine Pakete."},
    {"err_rmfile2", "Datei %s kann nicht gelöscht werden: %s"},
    {"err_copy1", "Die Datei %s kann nicht kopiert werden, da es keine solche Datei gibt."},
    {"err_copy2",
     "Die Datei %s kann nicht kopiert werden, da es ein Verzeichnis %s gibt, aber nicht die Datei."},
    {"err_copy3",
     "Die Datei %s kann nicht nach %s kopiert werden, da bereits eine Datei mit diesem Namen existiert."},
    {"err_opendir", "Öffnen des Verzeichnisses %s fehlgeschlagen: %s."},
    {"err_fileread1", "Öffnen der Datei %s fehlgeschlagen: %s."},
    {"err_filewrite1", "Öffnen der Datei %s zum Schreiben fehlgeschlagen: %s."},
    {"err_fileread2", "Lesen der Datei %s fehlgeschlagen: %s."},
    {"err_filewrite2", "Schreiben in die Datei %s fehlgeschlagen: %s."},
    {"err_mu_link_refused",
     "Die Datei %s kann nicht geändert werden: Der symbolischen Verknüpfung %s wird nicht gefolgt, weil sie einem Benutzer gehört, dem ihr Ziel nicht gehört."},
    {"err_mu_second_name",
     "Die Datei %s kann nicht geändert werden: %s hat mehr als einen Namen (harte Verknüpfungen) und gehört nicht dem Eigentümer des Verzeichnisses, in dem es steht; daher wird weder seinem Eigentümer noch seinen Rechten noch seinem Verknüpfungsziel vertraut."},
    {"err_deb_initobj", "Interner Fehler: inkompatibler Typ des Systemkonfigurators."},
    {"err_pkginst_up2date", "Das Dienstprogramm up2date konnte die benötigten Pakete nicht installieren."},
    {"err_pkginst_up2date_exec", "Ausführung des Dienstprogramms up2date fehlgeschlagen."},
    {"err_up2date_configure_failed", "Konfiguration des Dienstprogramms up2date fehlgeschlagen."},
    {"err_yum_not_found", "Das Dienstprogramm Yum ist in Ihrem System nicht installiert."},
    {"err_yum_version_unsupported",
     "Eine nicht unterstützte Version von Yum wurde erkannt (mindestens 3.2.22 ist erforderlich).\n"
     "Die Installation wird nicht fortgesetzt.\n"
     "Bitte installieren Sie die neuesten Aktualisierungen auf Ihrem System und versuchen Sie es erneut."},
    {"err_pkginst_yum", "Das Dienstprogramm Yum konnte die benötigten Pakete nicht installieren."},
    {"err_pkginst_yum_exec", "Ausführung des Dienstprogramms Yum fehlgeschlagen."},
    {"err_zypper_not_found", "Das Dienstprogramm Zypper ist in Ihrem System nicht installiert."},
    {"err_zypper_version_unsupported",
     "Eine nicht unterstützte Version von Zypper wurde erkannt (mindestens 0.11.6 ist erforderlich).\n"
     "Die Installation wird nicht fortgesetzt"},
    {"err_addrepo_zypper", "Das Repository kann nicht zu zypper hinzugefügt werden"},
    {"err_pkginst_zypper", "Das Dienstprogramm Zypper konnte die benötigten Pakete nicht installieren."},
    {"err_pkginst_zypper_exec", "Ausführung des Dienstprogramms Zypper fehlgeschlagen."},
    {"err_installation_stopped", "Die Installation wird nicht fortgesetzt"},
    {"err_noquote_closed",
     "Ein Wert in Anführungszeichen ist nicht abgeschlossen: Das schließende Anführungszeichen fehlt."},
    {"err_open_missingdir", "Das Verzeichnis %s wurde nicht gefunden."},
    {"err_prodpkg_read", "Lesen der Liste der Produktpakete fehlgeschlagen."},
    {"err_sysconf_init", "Interner Fehler: falsche Reihenfolge der aufgerufenen Funktionen."},
    {"err_zbag_emptydta", "Fehlerhafte Antwort von ZBAgent."},
    {"err_zbag_error", "ZBAgent konnte eine Anfrage nicht verarbeiten."},
    {"err_zbag_emptysys", "Fehlerhafte Antwort von ZBAgent."},
    {"err_zbag_sendrq", "Senden einer Anfrage an ZBAgent fehlgeschlagen: %s."},
    {"err_zbag_recvans", "Empfangen einer Antwort von ZBAgent fehlgeschlagen: %s."},
    {"err_zbag_parseans", "Fehlerhafte Antwort von ZBAgent."},
    {"err_zbag_badans", "Fehlerhafte Antwort von ZBAgent."},
    {"err_zbag_unknans", "Fehlerhafte Antwort von ZBAgent."},
    {"err_ports_no_template", "Die Vorlage der Konfigurationsdatei %s wurde nicht gefunden."},
    {"err_download_mkdir", "Das Verzeichnis %s kann nicht erstellt werden."},
    {"err_download_dir_unsafe", "Das Verzeichnis %s für die heruntergeladenen Dateien wird abgelehnt: %s (Eigentümer: %s) %s. Wer es ändern kann, kann auch die heruntergeladenen Dateien ändern."},
    {"err_download_dir_other_owner", "gehört weder root noch dem Benutzer, der das Installationsprogramm ausführt"},
    {"err_download_dir_group_writable", "kann von der Gruppe %s beschrieben werden"},
    {"err_download_dir_others_writable", "kann von jedem Benutzer beschrieben werden"},
    {"err_chk_exclusive",
     "Es kann nicht geprüft werden, ob bereits eine andere Instanz des Installationsprogramms für "
     "Holvantis-Produkte ausgeführt wird."},
    {"err_not_root",
     "Das Installationsprogramm für Holvantis-Produkte muss als root ausgeführt werden, um "
     "Produkte zu installieren oder zu aktualisieren.\n"
     "Führen Sie es erneut als root aus."},
    {"err_std_fn_not_match_re", "Ungültiger Name der Paketdatei %s."},
    {"err_no_pkg_local_src",
     "Die Installation von FreeBSD-Paketen aus einer lokalen Quelle wird nicht unterstützt."},
    {"err_timezone_not_configured",
     "Im System gibt es keine Datei /etc/localtime.\n"
     "Führen Sie tzsetup als root aus, um Ihre Zeitzone einzurichten"},
    {"err_file_create", "Die Datei %s kann nicht erstellt werden"},
    {"err_param_file_exists",
     "die Parameterdatei %s ist bereits vorhanden (%s) und wurde nicht von diesem Lauf "
     "erstellt: Die Datei bleibt unverändert, und es wird nichts exportiert (entfernen Sie "
     "die Datei, falls ein unterbrochener Lauf sie hinterlassen hat)"},
    {"err_param_file_exists_reason",
     "die Datei ist bereits vorhanden (%s) und wurde nicht von diesem Lauf erstellt: Die "
     "Datei bleibt unverändert, und es wird nichts exportiert (entfernen Sie die Datei, falls "
     "ein unterbrochener Lauf sie hinterlassen hat)"},
    {"err_export_symlink", "eine symbolische Verknüpfung"},
    {"err_export_regular", "eine Datei"},
    {"err_export_other", "keine reguläre Datei"},
    {"err_param_file_create", "die Parameterdatei %s kann nicht erstellt werden: %s"},
    {"err_ssl_strong_recomended",
     "Warnung: Es wird empfohlen, sich über eine sichere Verbindung mit dem\n"
     "Web-Installationsassistenten zu verbinden, damit Dritte das Passwort des\n"
     "Administrators nicht abfangen können. Führen Sie dazu den Befehl\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem aus,\n"
     "wobei /root/my_server_cert.pem der Pfad zur SSL-Zertifikatsdatei ist, die für\n"
     "die sichere Verbindung zum Panel verwendet wird. Es muss ein gültiges, von einer\n"
     "Zertifizierungsstelle ausgestelltes SSL-Zertifikat oder ein selbstsigniertes\n"
     "SSL-Zertifikat sein.\n"
     "Wenn Sie die Sicherheitsrisiken kennen und keine sichere Verbindung verwenden\n"
     "möchten, führen Sie den Befehl installer_file_name --web-interface --without-ssl aus.\n"},
    {"err_not_float_number",
     "Der angegebene Wert ist keine Zahl. Sie können nur Ziffern und einen Dezimalpunkt verwenden."},
    {"err_not_email",
     "Bitte geben Sie eine E-Mail-Adresse im Format name@domain an, zum Beispiel: admin@example.com"},
    {"err_not_domain",
     "Bitte geben Sie einen Domainnamen mit einer Subdomain an, zum Beispiel: mail.example.com"},
    {"err_not_hostname",
     "Bitte geben Sie einen Domainnamen oder eine IP-Adresse an, zum Beispiel: example.com"},
    {"err_not_url", "Bitte geben Sie eine URL im Format protocol://path an"},
    {"err_passwds_missmatch", "Die angegebenen Passwörter stimmen nicht überein"},
    {"param_path_not_valid", "Der angegebene Pfad ist ungültig."},
    {"param_path_not_full", "Der angegebene Pfad ist nicht vollständig. Bitte geben Sie einen vollständigen Pfad an."},
    {"param_path_not_directory", "Der angegebene Pfad ist kein Verzeichnis."},
    {"param_path_contains_invalid_characters",
     "Der angegebene Pfad enthält nicht unterstützte Zeichen. Es werden nur Zeichen des lateinischen "
     "Alphabets unterstützt."},
    {"param_path_not_exists", "Der angegebene Pfad existiert nicht."},
    {"param_password_too_short",
     "Das angegebene Passwort ist zu kurz. Das Passwort sollte mindestens %s Zeichen lang sein."},
    {"param_password_too_long",
     "Das angegebene Passwort ist zu lang. Das Passwort sollte höchstens %s Zeichen lang sein."},
    {"param_password_contains_invalid_characters",
     "Das angegebene Passwort enthält nicht unterstützte Zeichen."},
    {"param_password_validation_failed",
     "Das angegebene Passwort konnte aus unbekanntem Grund nicht überprüft werden."},
    {"param_number_out_of_range",
     "Der Wert muss eine Zahl von %s bis %s sein."},
    {"param_number_too_small",
     "Der Wert muss eine Zahl größer oder gleich %s sein."},
    {"param_number_too_large",
     "Der Wert muss eine Zahl kleiner oder gleich %s sein."},
    {"err_prep_actions_failed",
     "Beim Ausführen der PREP-Aktionen der Installation ist ein Fehler aufgetreten (Einzelheiten im "
     "Protokoll). Die Installation wurde rückgängig gemacht."},
    {"err_post_actions_failed",
     "Beim Ausführen der POST-Aktionen der Installation ist ein Fehler aufgetreten (Einzelheiten im "
     "Protokoll)."},
    {"err_start_remote_monitor_server",
     "Der Server, der den Installationsstatus meldet, kann nicht gestartet werden."},
    {"err_webui_not_started", "Die Weboberfläche wurde nicht gestartet."},
    {"err_webui_start_late", "Sie hat nicht innerhalb von %s Sekunden gemeldet, dass ihr Webserver empfangsbereit ist."},
    {"err_webui_start_ended", "Sie wurde beendet, bevor ihr Webserver empfangsbereit war; Details finden Sie im Protokoll."},
    {"err_webui_launcher_gone", "Der Aufruf mit --service-mode, der die Weboberfläche gestartet hat, hat nicht mehr gewartet, bevor ihr Webserver empfangsbereit war; die Weboberfläche wird beendet."},
    {"err_webui_secret_not_written", "Das Geheimnis konnte nicht vollständig ausgegeben werden; die dafür gestartete Weboberfläche wurde beendet."},
    {"err_set_option_refused",
     "Der mit --set-option für die Einstellung %s des Produkts %s angegebene Wert wurde abgelehnt: %s"},
};

}  // namespace

// The array sits in an unnamed namespace, so this object is the one name through which the texts
// leave this translation unit. A const object at namespace scope has internal linkage by default
// in C++; other units can link to it only if an extern declaration is visible before this
// definition, which makes the include at the top matter even beyond the types it supplies. The
// entries have static storage duration and exist for the whole run, so a table that refers to them
// instead of copying them stays valid.
const MessageTable de_DE_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
