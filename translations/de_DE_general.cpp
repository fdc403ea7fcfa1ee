// German texts, general part, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Pairs message keys with German texts; the table at the end of the file exposes them as one
// object. Several texts are fragments: "download_file" ends in a space so a name can follow, and
// "releases_upgrade_request1" and "releases_upgrade_request2" read as one sentence around a value.
// Keep those edge spaces and line breaks when rewording. Where a text has several %s, as in "%s
// von %s Komponenten ausgewählt", their number and order belong to the message, since plain %s
// takes arguments by position. Adjacent literals join into one string, so a comma lost between key
// and text would merge the two.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Installationsprogramm für Holvantis-Produkte"},
    {"usage10",
     "Verwendung: zedeviduv_ozozirovi [OPTIONEN]\n"
     "\n"
     " Quelle der Produkte und der Betriebssystem-Aktualisierungen:\n"
     "  --source <URL oder absoluter Pfad zur .inf3-Datei>\n"
     "                         Produkte und Betriebssystem-Aktualisierungen vom\n"
     "                         angegebenen Mirror oder aus der angegebenen .inf3-Datei\n"
     "                         statt vom Holvantis-Aktualisierungsserver beziehen\n"
     "  Beispiele:\n"
     "    --source http://spiegel.example.com/holvantis/\n"
     "    --source /mnt/cdrom/products.inf3\n"
     "\n"
     "  --disable-tarvo-sys-updates\n"
     "                         Die mit den Produkt-Builds gelieferten\n"
     "                         Betriebssystem-Aktualisierungen nicht verwenden\n"
     "\n"
     "  --add-source <Typ,Priorität,URL[,Benutzername,Umgebungsvariable mit Passwort]>\n"
     "                         Eine Paketquelle hinzufügen. Unterstützte Typen:\n"
     "                         repodata, directory.\n"
     "                         Die Priorität ist eine Zahl von 1 (niedrigste) bis 999\n"
     "                         (höchste). Das Passwort wird aus der genannten\n"
     "                         Umgebungsvariablen gelesen. Die Option kann wiederholt\n"
     "                         werden.\n"
     "  Beispiel:\n"
     "    --add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     " Optionen für den Proxyserver:\n"
     "    --proxy-host <host>  Hostname oder IP-Adresse des Proxyservers\n"
     "\n"
     "    --proxy-port <port>  Port des Proxyservers\n"
     "\n"
     "    --proxy-user <user>  Benutzername für den Proxyserver\n"
     "\n"
     "    --proxy-password <password>\n"
     "                         Passwort für den Proxyserver\n"
     "  Beispiel:\n"
     "    --proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     " Auswahl einer Produktversion:\n"
     "    --select-product-id <Produkt-ID>\n"
     "                         Das Produkt auswählen, für das die nachfolgenden\n"
     "                         Release- und Komponentenoptionen gelten\n"
     "\n"
     "    --select-release-id <Release-ID>\n"
     "                         Die Produktversion mit der angegebenen ID auswählen\n"
     "\n"
     "    --select-release-latest\n"
     "                         Die neueste für Ihr Betriebssystem verfügbare\n"
     "                         Produktversion auswählen\n"
     "\n"
     "    --select-release-current\n"
     "                         Die installierte Produktversion auswählen\n"
     "\n"
     "    --show-all-releases  Alle Produktversionen der Aktualisierungsquelle anzeigen\n"
     "\n"
     "    --show-releases      Die für dieses System verfügbaren Produktversionen\n"
     "                         anzeigen\n"
     "\n"
     "    --show-os-list       Die von den ausgewählten Produktversionen\n"
     "                         unterstützten Betriebssysteme anzeigen\n"
     "\n"
     "    --check-updates      Prüfen, ob für die installierte Version des\n"
     "                         ausgewählten Produkts Aktualisierungen verfügbar sind\n"
     "  Beispiel:\n"
     "    zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     " Optionen für die Auswahl von Komponenten:\n"
     "    --show-installation-types\n"
     "                         Die Installationstypen der ausgewählten\n"
     "                         Produktversionen anzeigen\n"
     "\n"
     "    --installation-type <Name des Typs>\n"
     "                         Die Komponenten des angegebenen Installationstyps\n"
     "                         installieren (nur für ein noch nicht installiertes\n"
     "                         Produkt)\n"
     "\n"
     "    --show-components    Die Komponenten der ausgewählten Produktversionen\n"
     "                         und ihren Status anzeigen\n"
     "\n"
     "    --show-options       Zusammen mit --show-components auch die Einstellungen\n"
     "                         der Komponenten anzeigen\n"
     "\n"
     "    --install-everything Alle Komponenten der ausgewählten Produktversion\n"
     "                         installieren\n"
     "\n"
     "    --install-component <Komponenten-ID>\n"
     "                         Die angegebene Komponente installieren; für mehrere\n"
     "                         Komponenten die Option wiederholen\n"
     "\n"
     "    --upgrade-installed-components\n"
     "                         Alle installierten Komponenten der ausgewählten\n"
     "                         Produktversion aktualisieren\n"
     "\n"
     "    --set-option <arg>   Eine Komponenteneinstellung des ausgewählten Produkts\n"
     "                         setzen; <arg> hat die Form Name=Wert\n"
     "\n"
     "  Die Produkt-, Release- und Komponentenoptionen müssen in dieser Reihenfolge\n"
     "  angegeben werden:\n"
     "   --select-product-id <PROD_ID> \\\n"
     "   --select-release-(id|latest|current) \\\n"
     "   --install-component oder --install-everything oder --upgrade-installed-components\n"
     "\n"
     " Optionen des Installationsprogramms:\n"
     "    --target <dir>       Verzeichnis für die heruntergeladenen Dateien\n"
     "                         (standardmäßig holvantis im Home-Verzeichnis)\n"
     "\n"
     "    --show-additional-source-types\n"
     "                         Die Typen zusätzlicher Paketquellen anzeigen, die\n"
     "                         auf diesem Betriebssystem verwendet werden können\n"
     "\n"
     "    --show-additional-sources\n"
     "                         Die zusätzlichen Paketquellen aus der\n"
     "                         Konfigurationsdatei und der Befehlszeile anzeigen\n"
     "\n"
     "    --show-packages      Die Pakete anzeigen, die bei der Installation der\n"
     "                         ausgewählten Komponenten installiert, aktualisiert\n"
     "                         oder entfernt würden, ohne etwas zu installieren\n"
     "\n"
     "    --no-space-check     Pakete auch bei knappem Speicherplatz installieren\n"
     "\n"
     "    --disable-major-updates\n"
     "                         Im Batch-Modus keine größeren Produktaktualisierungen\n"
     "                         installieren. Dann können nur Patches installiert\n"
     "                         werden.\n"
     "\n"
     "    --mirror-os <id>     Die mit --select-release-id gewählte Version für das\n"
     "                         Betriebssystem <id> in das Zielverzeichnis\n"
     "                         herunterladen, um einen lokalen Mirror einzurichten.\n"
     "                         Kann wiederholt werden. Das Spiegeln ist veraltet.\n"
     "\n"},
    {"usage20",
     "    --install-system-only\n"
     "                         Nur die Systempakete installieren, die die Produkte\n"
     "                         benötigen (etwa um einen Server für Produkte vorzubereiten.)\n"
     "\n"},
    {"usage30",
     "    --use-existing-ports Option nur für FreeBSD. Die installierte\n"
     "                         Ports-Sammlung unverändert verwenden (das geschieht\n"
     "                         inzwischen immer)\n"
     "\n"
     " Verwenden Sie die folgenden Optionen zur Auswahl und Installation von Paketen\n"
     " nur, wenn Sie genau wissen, was Sie tun:\n"
     "    --upgrade-system-packages\n"
     "                         Dem Installationsprogramm erlauben, installierte\n"
     "                         Pakete des Betriebssystems zu aktualisieren\n"
     "\n"
     "    --allow-kernel-install\n"
     "                         Die Installation von Kernel-Paketen erlauben\n"
     "Hinweis: Ohne diese Option verweigert das Installationsprogramm die Installation von Kernel-Paketen.\n"
     "\n"
     "    --reinstall-patch    Die Patches der ausgewählten Produkte neu installieren\n"
     "\n"
     "    --skip-patch         Keine Patches installieren; kann nicht zusammen\n"
     "                         mit --reinstall-patch verwendet werden\n"
     "\n"
     "    --skip-cleanup       Den Paketmanager nach der Installation für die\n"
     "                         Produktquellen konfiguriert lassen\n"
     "\n"
     " Optionen für das Zusammenspiel mit anderer Software:\n"
     "    --enable-xml-output  Die Berichte als XML-Dokumente ausgeben.\n"
     "                         Exit-Codes: 0 bei Erfolg, 1 bei Fehlern; mit dieser\n"
     "                         Option ist der Exit-Code 0, und das Attribut\n"
     "                         status des Dokuments gibt das Ergebnis an.\n"
     "                         Zwei Läufe enden dennoch mit 1: --service-mode,\n"
     "                         wenn es seinen Bericht nicht ausgeben kann, und die\n"
     "                         Weboberfläche, auf die ihr Lauf mit --service-mode\n"
     "                         nicht mehr wartet.\n"
     "\n"
     "    --query-status       Angeben, ob bereits eine andere Instanz des\n"
     "                         Installationsprogramms läuft\n"
     "\n"
     "    --no-daemon          Zusammen mit --enable-xml-output im Vordergrund statt\n"
     "                         in einem Hintergrundprozess installieren\n"
     "\n"
     " Optionen speziell für FreeBSD:\n"
     "    --cvsup-host <hostname>\n"
     "                         CVSup-Server, von dem die Ports-Sammlung aktualisiert\n"
     "                         wird. Aus Kompatibilitätsgründen vorhanden; der Wert\n"
     "                         wird nicht verwendet.\n"
     "\n"
     " Ergebnisse der Betriebssystemerkennung überschreiben:\n"
     "    --override-os-name <arg>\n"
     "                         <arg> als Namen des Betriebssystems verwenden\n"
     "\n"
     "    --override-os-vendor <arg>\n"
     "                         <arg> als Hersteller des Betriebssystems verwenden,\n"
     "                         zum Beispiel CentOS\n"
     "\n"
     "    --override-os-version <arg>\n"
     "                         <arg> als Version des Betriebssystems verwenden\n"
     "\n"
     "    --override-os-arch <arg>\n"
     "                         <arg> als Prozessorarchitektur verwenden,\n"
     "                         zum Beispiel x86_64\n"
     "\n"
     "    --override-environment <arg>\n"
     "                         <arg> als Umgebung des Systems verwenden\n"
     "                         (mögliche Werte sind 'dedicated', 'zb', 'vserver')\n"
     "\n"
     " Optionen der interaktiven Benutzeroberfläche:\n"
     "    --console-interface  Den Textassistenten ausführen (Standard)\n"
     "\n"
     "    --no-clear           Den Bildschirm zwischen den Seiten des Assistenten\n"
     "                         nicht löschen\n"
     "\n"
     "    --web-interface      Die Weboberfläche ausführen\n"
     "\n"
     "    --ssl-cert <file.pem>\n"
     "                         Zertifikat für die Weboberfläche; ohne diese Option\n"
     "                         wird ein selbstsigniertes Zertifikat erstellt\n"
     "\n"
     "    --without-ssl        Die Weboberfläche ohne SSL ausführen\n"
     "\n"
     "    --with-ssl           Die Weboberfläche mit SSL ausführen (Standard)\n"
     "\n"
     "    --disable-browser    Keinen Webbrowser mit der Weboberfläche öffnen\n"
     "\n"
     "    --service-mode[=<arg>]\n"
     "                         Die Weboberfläche im Hintergrund starten und das\n"
     "                         Geheimnis für die Anmeldung ausgeben; <arg> ist die\n"
     "                         erste anzuzeigende Seite: 'update' oder 'components'\n"
     "\n"
     "    --set-user-interaction-mode <arg>\n"
     "                         Die Oberfläche wählen: 'textUI' für den\n"
     "                         Textassistenten oder 'webUI' für die Weboberfläche\n"
     "\n"
     " Optionen für Rückmeldungen:\n"
     "    --enable-feedback    Das Senden von Fehlerberichten an Holvantis erlauben\n"
     "\n"
     "    --disable-feedback   Keine Fehlerberichte an Holvantis senden\n"
     "\n"
     " Allgemeine Optionen:\n"
     "    --notify-email <email>\n"
     "                         Eine Benachrichtigung an diese E-Mail-Adresse senden,\n"
     "                         wenn das Installationsprogramm fertig ist\n"
     "\n"
     "    --truncate-log       Die Protokolldatei vor dem Schreiben leeren\n"
     "\n"
     "    --separate-logs      Für jeden Lauf eine eigene, datierte Protokolldatei\n"
     "                         schreiben\n"
     "\n"
     "    --debug              Debug-Informationen in die Protokolldatei schreiben\n"
     "\n"
     "    --disable-self-upgrade\n"
     "                         Das Installationsprogramm nicht durch eine neuere\n"
     "                         Version ersetzen\n"
     "\n"
     "    --version            Namen und Version des Installationsprogramms anzeigen\n"
     "\n"
     "    --print-version-of-this-binary\n"
     "                         Nur die Versionsnummer des Installationsprogramms\n"
     "                         ausgeben\n"
     "\n"
     "    --usage,\n"
     "    --help               Diese Hilfeseite anzeigen\n"
     "\n"},

    {"download_file", "Herunterladen der Datei "},
    {"download_completed", "abgeschlossen."},
    {"download_done", "abgeschlossen."},

    {"progress_stage_init", "Das Installationsprogramm für Holvantis-Produkte wurde gestartet"},
    {"progress_stage_prep", "System wird vorbereitet"},
    {"progress_stage_resolv", "Pakete werden aufgelöst"},
    {"progress_stage_download", "Pakete werden heruntergeladen"},

    {"process_update_yum", "Es wird versucht, das Dienstprogramm Yum zu aktualisieren..."},
    {"process_clean_space", "Temporäre Dateien werden entfernt..."},
    {"process_install_patches", "Patches werden installiert..."},
    {"process_patches_installed", "Die Patches wurden erfolgreich installiert."},
    {"process_done", "fertig"},
    {"process_failed", "fehlgeschlagen"},
    {"process_collecting_error_details", "Fehlerdetails werden in der Protokolldatei gesammelt..."},
    {"process_apt_get_update", "Die Paketindexdateien von Debian APT werden synchronisiert..."},
    {"process_configure_zypper_sources", "Die Quellen von zypper werden konfiguriert..."},
    {"process_restore_zypper_sources", "Die Quellen von zypper werden wiederhergestellt..."},

    {"question_continue", "Möchten Sie fortfahren?"},
    {"yesno_bottom",
     "Y) Ja;  N) Nein\n"
     "Geben Sie Y für Ja und N für Nein ein: "},
    {"strong_yesno_bottom", "Geben Sie entweder Yes (Ja) oder No (Nein) ein: \n"},
    {"message_press_enter", "(drücken Sie zum Fortfahren die Eingabetaste)"},
    {"select_item_number", "Geben Sie die Nummer des gewünschten Eintrags ein: "},
    {"retype_password", "Geben Sie das Passwort erneut ein: "},

    {"check_system_packages", "Auf installierte Pakete prüfen... "},
    {"read_system_packages", "Informationen über installierte Pakete werden gelesen..."},
    {"hostname_check_failed",
     "Warnung: Die Prüfung des Hostnamens ist fehlgeschlagen. Ihr Hostname muss zur\n"
     "richtigen IP-Adresse Ihres Servers aufgelöst werden, außer wenn Sie Network\n"
     "Address Translation (NAT) verwenden. Wenn Sie fortfahren, wird das Produkt\n"
     "möglicherweise nicht korrekt installiert.\n"
     "Möchten Sie die Installation fortsetzen?"},
    {"ignored_hostname_chk",
     "Warnung: Die Prüfung des Hostnamens ist fehlgeschlagen.\n"
     "%s\n"
     "Ihr Hostname muss zur richtigen IP-Adresse Ihres Servers aufgelöst werden, außer\n"
     "wenn Sie Network Address Translation (NAT) verwenden.\n"
     "Das Installationsprogramm setzt die Installation ohne die Prüfung des Hostnamens\n"
     "fort; das Produkt wird jedoch möglicherweise nicht korrekt installiert.\n"},

    {"status_not_locked", "Das Installationsprogramm für Holvantis-Produkte wird nicht ausgeführt."},
    {"status_locked_by_another",
     "Der Aktualisierungsvorgang wurde von einem anderen Aktualisierungsprozess gesperrt."},
    {"status_daemon_launched", "Der Daemon des Installationsprogramms für Holvantis-Produkte wurde gestartet."},
    {"status_secret_lifetime", "Das Geheimnis ist %s Minuten lang gültig."},
    {"status_not_shared", "Der Fortschritt dieses Laufs wird nicht geteilt: Nur ein von diesem Lauf gestarteter Statusserver meldet ihn, und --query-status antwortet, dass er nicht verfügbar ist."},
    {"status_unavailable", "Der Fortschritt der Installation ist nicht verfügbar: Das gemeinsame Statussegment kann weder angelegt noch geöffnet werden (%s)."},
    {"status_busy", "Eine andere Instanz des Installationsprogramms für Holvantis-Produkte wird bereits ausgeführt."},

    {"error_sys_stable", "Es wurden nicht alle Pakete installiert."},
    {"error_sys_unsure",
     "Warnung! Es wurden nicht alle Pakete installiert.\n"
     "Bitte prüfen Sie, ob die Dienste Ihres Systems funktionieren."},
    {"error_sys_broken", "Achtung! Ihre Software ist möglicherweise nicht funktionsfähig."},
    {"error_rep_again", "Bitte versuchen Sie später erneut, die Pakete zu installieren."},
    {"error_supp_none", "Bitte beheben Sie das Problem und versuchen Sie erneut, die Pakete zu installieren."},
    {"error_supp_maybe",
     "Bitte beheben Sie das Problem und versuchen Sie erneut, die Pakete zu installieren.\n"
     "Wenn Sie das Problem nicht selbst beheben können, wenden Sie sich an den technischen Support des Produkts."},
    {"error_supp_need", "Bitte wenden Sie sich an den technischen Support des Produkts."},
    {"error_supp_contacts",
     "Sie erreichen den technischen Support auf folgenden Wegen:\n"
     "\n"},
    {"error_supp_contacts_form",
     "- Senden Sie eine Anfrage über ein Online-Formular unter\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- Senden Sie eine E-Mail an\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- Rufen Sie an unter \n"
     "    %s\n"
     "\n"},

    {"wizard_current_settings", "Aktuelle Einstellungen:"},
    {"wizard_listed_only", "Bitte geben Sie eines der aufgeführten Zeichen ein."},
    {"wizard_no_item_num", "Es gibt keinen Eintrag mit dieser Nummer."},
    {"wizard_no_such_file", "Die angegebene Datei bzw. das angegebene Verzeichnis existiert nicht."},
    {"wizard_invalid_input",
     "Um einen Eintrag aus- oder abzuwählen, geben Sie die entsprechende Nummer ein.\n"
     "Um eine Aktion auszuführen, geben Sie den entsprechenden Buchstaben ein.\n"
     "Bitte geben Sie eine Nummer oder einen Buchstaben ein: "},

    {"releases_reporter_no_updates",
     "Es gibt keine Aktualisierungen. Die installierten Komponenten sind auf dem neuesten Stand"},
    {"releases_reporter_list_empty", "Es gibt keine passenden Produktversionen"},

    {"components_allready_installed",
     "Die neueste Version der Produkte und alle ausgewählten Komponenten sind bereits\n"
     " installiert. Die Installation wird nicht fortgesetzt."},
    {"kernel_in_install_list", "Die folgenden Kernel-Pakete des Systems werden installiert:\n"},
    {"kernel_update_question",
     "Ein neuer Systemkernel wird erst nach einem Neustart des Servers wirksam.\n"
     "Möchten Sie den neuen Systemkernel installieren?"},
    {"system_native_pkg_managers_disabled",
     "Die systemeigenen Paketmanager (wie yum und zypper) werden für die zu\n"
     "installierenden Produkte nicht unterstützt.\n"},
    {"added_comps_by_deps",
     "Die folgenden Komponenten werden installiert, weil die von Ihnen ausgewählten Komponenten sie benötigen:"},
    {"new_build_avail", "Warnung: Auf dem Server ist ein neuer Produkt-Build verfügbar."},
    {"major_updates_skipped",
     "Die verfügbaren Aktualisierungen wurden nicht installiert, da es sich um größere\n"
     "Aktualisierungen handelt und deren Installation im nicht interaktiven Modus durch\n"
     "die Option --disable-major-updates deaktiviert ist.\n"},
    {"mirroring_mode_is_deprecated",
     "Hinweis: Der Spiegelungsmodus ist veraltet und wird möglicherweise aus künftigen\n"
     "Versionen des Installationsprogramms für Holvantis-Produkte entfernt. Wie Sie einen\n"
     "Mirror mit dem Dienstprogramm rsync einrichten, erfahren Sie im Artikel der\n"
     "Wissensdatenbank unter\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source",
     "Warnung: In der Quellenliste von APT wurden CD/DVD-Quellen gefunden.\n"
     "Dadurch kann das Installationsprogramm für Holvantis-Produkte hängen bleiben, wenn APT versucht, etwas von der CD/DVD zu installieren."},

    {"hello_page_hdr", "Willkommen beim Installations- und Upgrade-Assistenten von Holvantis!"},
    {"hello_page_body1",
     "Die Software Tarvo(tm) vereinfacht die Konfiguration und Verwaltung von Webservern\n"
     "unter UNIX und Linux. Erleben Sie die Leistungsfähigkeit von Tarvo(tm)."},
    {"hello_page_body2",
     "Um die Installation oder das Upgrade zu starten, drücken Sie N und dann die Eingabetaste.\n"
     "Um das Installationsprogramm zu beenden, drücken Sie Q und dann die Eingabetaste."},
    {"hello_page_body3",
     "----- WICHTIGE HINWEISE -----\n"
     "\n"
     "* Bevor Sie ein Holvantis-Produkt installieren oder aktualisieren, sichern Sie\n"
     "  Ihre Daten.\n"
     "\n"
     "* Neuinstallationen eines oder mehrerer Produkte müssen auf einem sauberen Server\n"
     "  erfolgen, auf dem nur das Betriebssystem und seine Netzwerkfunktionen\n"
     "  installiert sind.\n"
     "\n"
     "* Holvantis übernimmt keine Haftung für Datenverluste oder Schäden, die aus der\n"
     "  Nichtbeachtung dieser Empfehlungen entstehen.\n"
     "\n"
     "* Mit der Verwendung dieses Assistenten akzeptieren Sie die Geschäftsbedingungen\n"
     "  unter http://www.holvantis.example/de/company/terms/\n"
     "  und den Endbenutzer-Lizenzvertrag des Panels."},
    {"hello_page_bottom",
     "N) Nächste Seite;  Q) Installation abbrechen\n"
     "Aktion auswählen [N]: "},

    {"source_page_hdr", "Quelle der Aktualisierungen"},
    {"source_page_body",
     "Geben Sie an, woher die Produktpakete und die Systempakete bezogen werden und in\n"
     "welchem Verzeichnis die heruntergeladenen Pakete gespeichert werden. Die Pakete\n"
     "können stammen:\n"
     " - vom offiziellen Aktualisierungsserver von Holvantis;\n"
     " - von einem lokalen Medium (einer CD/DVD oder einem Verzeichnis mit der .inf3-Datei der Produkte);\n"
     " - von einer anderen Netzwerkquelle, etwa einem Mirror des Aktualisierungsservers."},
    {"source_product_source", " Produkte installieren von "},
    {"source_system_source", " Systempakete installieren von "},
    {"source_target_dir", " Heruntergeladene Dateien speichern in "},
    {"source_from_tarvo", "Holvantis-Server"},
    {"source_from_network", "Andere Netzwerkquelle"},
    {"source_from_local", "Lokales Medium"},
    {"source_page_bottom",
     "N) Nächste Seite; P) Zurück;  Q) Installation abbrechen\n"
     "S) Quelle ändern; T) Zielverzeichnis ändern;\n"
     "Wählen Sie eine Aktion und drücken Sie die EINGABETASTE [N]: "},
    {"source_select_source",
     "Geben Sie den Ort der Produktpakete an:\n"
     "(1) Lokales Medium, (2) Offizieller Aktualisierungsserver von Holvantis, (3) Anderer Server: "},
    {"source_enter_path", "Geben Sie einen absoluten Pfad zur .inf3-Datei an"},
    {"source_enter_url",
     "Geben Sie die URL des Servers ein (eine leere Eingabe steht für den offiziellen Aktualisierungsserver)"},
    {"source_enter_target", "Geben Sie das Verzeichnis zum Speichern der heruntergeladenen Dateien ein"},

    {"proxy_page_hdr", "Konfiguration des HTTP-Proxys"},
    {"proxy_page_body",
     "Wenn Sie sich hinter einer Firewall befinden und für den Zugang zum Internet einen\n"
     "HTTP-Proxyserver verwenden, geben Sie den Proxyserver an. Wenn der Proxyserver eine\n"
     "Authentifizierung verlangt, wählen Sie \"Authentifizierung verwenden\" und geben Sie\n"
     "Ihren Benutzernamen und Ihr Passwort ein"},
    {"proxy_no_proxy", " Keinen Proxy verwenden"},
    {"proxy_page_bottom",
     "N) Nächste Seite; P) Zurück;  Q) Installation abbrechen;\n"
     "S) Proxyserver auswählen; A) Authentifizierung verwenden;\n"
     "Wählen Sie die gewünschte Aktion [N]: "},
    {"proxy_enter_host", "Geben Sie den Hostnamen des Proxys ein (eine leere Eingabe bedeutet: kein Proxy)"},
    {"proxy_enter_port", "Geben Sie den Port des Proxys ein"},
    {"proxy_enter_username",
     "Geben Sie den Benutzernamen ein (eine leere Eingabe bedeutet: keine Authentifizierung)"},
    {"proxy_enter_password", "Geben Sie das Passwort ein"},
    {"proxy_proxy_host", " Proxy verwenden unter host:port "},
    {"proxy_no_auth", " Keine Authentifizierung am Proxy"},
    {"proxy_auth", " Am Proxy authentifizieren als Benutzer "},

    {"releases_page_hdr", "Produktversionen"},
    {"releases_page_body",
     "Wählen Sie die Produkte, die Sie installieren oder aktualisieren möchten, und deren Versionen:"},
    {"releases_page_bottom",
     "N) Zur nächsten Seite; P) Zur vorherigen Seite; Q) Installation abbrechen\n"
     "Um eine Version auszuwählen, geben Sie die entsprechende Nummer ein;\n"
     "Aktion auswählen [N]: "},
    {"releases_no_avail",
     "Die Installation wird nicht fortgesetzt, da Ihr Betriebssystem \n"
     "\"%s\" nicht unterstützt wird.\n"
     "\n"
     "Die vollständige Liste der unterstützten Betriebssysteme finden Sie unter\n"
     "http://www.holvantis.example/de/products/tarvo/reqs/."},
    {"releases_no_selected", "Sie sollten mindestens eine Produktversion auswählen."},
    {"releases_upgrade_request1", "Sie haben die Produktversion "},
    {"releases_upgrade_request2",
     " installiert.\n"
     "Möchten Sie ein Upgrade durchführen?"},

    {"insttypes_page_hdr", "Installationstypen"},
    {"insttypes_page_hdr1", "Wählen Sie den Installationstyp für %s"},
    {"insttypes_page_body",
     "Ein Installationstyp ist ein vordefinierter Satz von Produktkomponenten. Wählen Sie\n"
     "\"Full\", um alle Komponenten zu installieren, oder \"Custom\", um die Komponenten\n"
     "selbst auszuwählen."},
    {"insttypes_page_bottom",
     "N) Installation mit dem ausgewählten Typ fortsetzen; P) Zur vorherigen Seite; Q) Installation abbrechen;\n"
     "L) Zur Installation vorgesehene Komponenten anzeigen oder ändern;\n"
     "Um einen Installationstyp oder ein anderes Produkt auszuwählen, geben Sie die entsprechende Nummer ein;\n"
     "Aktion auswählen [N]: "},

    {"ports_dont_touch",
     "Wir empfehlen, den mit dieser Produktversion gelieferten Ports-Snapshot zu\n"
     "verwenden, und zwar aus folgenden Gründen: Für diesen Snapshot sind vorkompilierte\n"
     "binäre Systempakete verfügbar, was die Installationszeit des Produkts verkürzt;\n"
     "das Produkt wurde mit diesem Snapshot getestet, und wir garantieren nicht, dass\n"
     "es mit anderen Ports-Snapshots korrekt funktioniert.\n"
     "\n"
     "Möchten Sie dennoch Ihre installierten Ports verwenden?"},

    {"components_page_hdr", "Liste der primären Komponenten"},
    {"components_page_hdr1", "Produktkomponenten: "},
    {"components_page_body1",
     "Die folgenden Produkte sind zur Installation ausgewählt. Um die Komponenten eines\n"
     "Produkts anzuzeigen oder zu ändern, geben Sie die entsprechende Nummer ein."},
    {"components_page_body2", "Bitte wählen Sie die Komponenten von %s, die Sie installieren möchten:"},
    {"components_page_body3", "Wählen Sie die Komponenten dieser Gruppe, die Sie installieren möchten:"},
    {"components_page_num_selected", "%s von %s Komponenten ausgewählt"},
    {"components_page_bottom_head_main",
     "N) Nächste Seite; P) Zurück;  Q) Installation abbrechen;\n"
     "A) Alle auswählen; D) Alle abwählen;\n"},
    {"components_page_bottom_head_group",
     "(A) Alle auswählen, (D) Alle abwählen,\n"
     "(L) Zurück zur Liste der primären Komponenten, (Q) Installation abbrechen\n"},
    {"components_page_bottom_toggle_components",
     "Um eine Komponente aus- oder abzuwählen, geben Sie die entsprechende Nummer ein;\n"},
    {"components_page_bottom_toggle_groups",
     "Um eine Komponente aus- oder abzuwählen oder eine Gruppe zu öffnen, geben Sie die entsprechende Nummer ein;\n"},
    {"components_page_bottom_bottom_main",
     "Geben Sie die Nummer oder das entsprechende Zeichen für die gewünschte Aktion [N] an: "},
    {"components_page_bottom_bottom_group",
     "Geben Sie die Nummer oder das entsprechende Zeichen für die gewünschte Aktion [L] an: "},
    {"components_need_also", "Die ausgewählte Komponente benötigt die folgenden Komponenten:"},
    {"components_uncheck_also",
     "Die folgenden ausgewählten Komponenten benötigen die Komponente, die Sie abgewählt haben:"},
    {"components_select_them", "Möchten Sie diese auswählen?"},
    {"components_deselect_them", "Möchten Sie diese abwählen?"},
    {"components_atleast_one", "Sie sollten mindestens eine Komponente auswählen."},
    {"need_also_message",
     "Die ausgewählten Komponenten benötigen außerdem die folgenden Komponenten, die ebenfalls installiert werden: "},

    {"options_page_hdr", "Beschreibung der Komponentenparameter"},
    {"options_page_body1",
     " zur Installation ausgewählte Komponenten erfordern die Angabe bestimmter Parameter.\n"},
    {"options_page_body2",
     "Für %s Komponenten sind die Parameter noch nicht festgelegt.\n"
     "\n"},
    {"options_page_body3", "Für keine dieser Komponenten sind bisher Parameter festgelegt.\n"},
    {"options_page_body4", "Alle erforderlichen Parameter dieser Komponenten sind bereits festgelegt.\n"},
    {"options_page_body5",
     "\n"
     "Komponente '%s': Alle erforderlichen Parameter wurden festgelegt.\n"
     "\n"
     "R) Die soeben eingegebenen Werte neu festlegen; N) Weiter\n"
     "Aktion auswählen [N]: "},
    {"options_page_body7", "Geben Sie eine Nummer ein, um einen Eintrag auszuwählen [%s]: "},
    {"options_page_bottom",
     "N) Mit der Angabe der Parameter beginnen;\n"
     "L) Zur Liste mit den primären Komponenten zurückkehren; Q) Installation abbrechen\n"
     "Aktion auswählen [N]: "},
    {"options_page_bottom2",
     "N) Mit der Angabe der Parameter für alle Komponenten beginnen;\n"
     "U) Nur nicht festgelegte Parameter angeben;\n"
     "L) Zur Liste mit den primären Komponenten zurückkehren; Q) Installation abbrechen\n"
     "Aktion auswählen [N]: "},
    {"options_page_bottom3",
     "R) Parameter für alle Komponenten neu angeben;\n"
     "N) Eingabe der Parameter überspringen;\n"
     "L) Zur Liste mit den primären Komponenten zurückkehren; Q) Installation abbrechen\n"
     "Aktion auswählen [N]: "},

    {"packages_page_hdr", "Zu installierende Pakete"},
    {"packages_page_body1", "Es gibt "},
    {"packages_page_body2",
     " Pakete, die für die korrekte Funktion des Produkts benötigt werden und\n"
     "in Ihrem System nicht gefunden wurden.\n"},
    {"packages_page_body3", "Es gibt "},
    {"packages_page_body4",
     " Pakete, die für die Installation des Produkts\n"
     "aktualisiert werden müssen.\n"},
    {"packages_page_body5", "Es gibt "},
    {"packages_page_body6",
     " Pakete, die entfernt werden, weil die zu installierenden Pakete\n"
     "sie ersetzen.\n"},
    {"packages_install_kernel",
     "Warnung: Ein neuer Systemkernel wird installiert. Der Server muss danach neu\n"
     "gestartet werden, damit der neue Kernel wirksam wird."},
    {"packages_page_bottom",
     "N) Mit der Installation der Pakete beginnen; S) Liste der Pakete anzeigen;\n"
     "L) Zur Liste mit den primären Komponenten zurückkehren; Q) Installation abbrechen\n"
     "Aktion auswählen [N]: "},
    {"packages_no_reqpackages",
     "Für die Installation der ausgewählten Komponenten werden keine zusätzlichen Pakete benötigt."},

    {"diskspace_page_hdr", "Prüfung des Speicherplatzes"},
    {"diskspace_page_bottom",
     "N) Nächste Seite; P) Zurück;  Q) Installation abbrechen\n"
     "Aktion auswählen [N]: "},

    {"install_start", "Die Installation der Pakete wird gestartet"},
    {"install_remove", "Entfernen des Pakets "},
    {"install_install_package", "Installieren des Pakets "},
    {"install_install_port", "Installieren des Ports "},
    {"install_upgrade_port", "Aktualisieren des Ports "},
    {"install_ok", "Die Pakete wurden erfolgreich installiert."},
    {"install_error", "Bei der Installation sind Fehler aufgetreten."},
    {"install_again",
     "Hinweis: Während das Installationsprogramm für Holvantis-Produkte Pakete installierte, wurde ein neuer Produkt-Build veröffentlicht.\n"
     "Möchten Sie ihn installieren?"},
    {"checking_comps_status", "Installierte Produktkomponenten werden ermittelt."},
    {"checking_deps", "Es wird geprüft, ob die Paketabhängigkeiten aufgelöst sind."},
    {"installling_pkgs", "Pakete werden installiert"},
    {"searching_need_pkgs", "Die zu installierenden Pakete werden ermittelt."},
    {"installing_pkglist", "Die folgenden Pakete werden installiert:"},
    {"read_dir_pkglist", "Liste der Pakete wird gelesen aus dem Verzeichnis "},
    {"read_dir_pkginfo", "Informationen über die Pakete im Verzeichnis %s werden gelesen..."},

    {"freebsd_configurator_remove_packages", "Nicht benötigte Pakete werden aus dem System entfernt."},
    {"prep_ports", "Ports werden für die Produktinstallation vorbereitet:"},
    {"install_portupgrade", "Das Dienstprogramm portupgrade wird installiert..."},
    {"deploying_sysports", "Das FreeBSD-Ports-Archiv wird bereitgestellt..."},
    {"deploying_prodports", "Die Produkt-Ports werden bereitgestellt..."},
    {"install_cvsup", "Das Dienstprogramm cvsup wird installiert..."},
    {"updating_ports", "Die Ports werden mit dem Dienstprogramm cvsup aktualisiert..."},
    {"downloading_ports_index", "Es wird versucht, den Ports-Index herunterzuladen..."},
    {"err_downl_ports_index", "Warnung: Herunterladen des Ports-Index fehlgeschlagen."},
    {"no_ports_index", "Der Ports-Index wurde im System nicht gefunden."},
    {"gen_ports_index",
     "Eine Ports-Indexdatei wird erstellt. Dieser Vorgang kann bis zu einer Stunde dauern."},
    {"err_set_port_options", "Warnung: Setzen der Optionen fehlgeschlagen für den Port "},
    {"err_read_port_options", "Warnung: Lesen der Standardoptionen fehlgeschlagen für den Port "},
    {"indexing_prod_ports", "Beschreibungen der Produkt-Ports werden dem Ports-Index hinzugefügt..."},
    {"updating_ports_binindex", "Der binäre Index der Ports wird aktualisiert."},
    {"err_update_ports_binindex", "Warnung: Der binäre Index kann nicht aktualisiert werden."},
    {"updating_pkg_dbase", "Die Paketdatenbank wird mit dem Dienstprogramm pkgdb aktualisiert..."},
    {"err_update_pkg_dbase", "Warnung: Aktualisierung der Paketdatenbank fehlgeschlagen."},
    {"err_update_binindex", "Warnung: Der binäre Index kann nicht aktualisiert werden."},
    {"err_port_mtime", "Ermitteln der Erstellungszeit des Ports fehlgeschlagen aus "},

    {"zbagent_using", "Holvantis Containers wurde erkannt. Es wird versucht, eine Verbindung zu ZBAgent herzustellen..."},
    {"err_zbagent_connect_rsn", "Warnung! Verbindung zu ZBAgent fehlgeschlagen: "},
    {"err_zbagent_connect", "Warnung: Verbindung zu ZBAgent fehlgeschlagen."},
    {"zbagent_ready", "Verbindung zu ZBAgent erfolgreich hergestellt."},
    {"no_base_kx", "Warnung: Auf dem Knoten wurde keine KX-Vorlage für die Basiskomponente gefunden."},
    {"std_tmpl_detected",
     "Warnung: Das Produkt kann nicht mit KX-Vorlagen installiert werden, da im Container Standardvorlagen gefunden wurden."},
    {"installing_using_kx", "Die ausgewählte Komponente wird mit KX-Vorlagen installiert."},
    {"zbagent_succeed", "ZBAgent hat die Pakete erfolgreich installiert."},
    {"err_zbagent_resp", "Warnung: Von ZBAgent wurde eine fehlerhafte Antwort empfangen."},
    {"reading_node_kxlist", "Die Liste der auf dem Knoten verfügbaren KX-Vorlagen wird gelesen..."},
    {"err_read_node_kxlist", "Warnung: Die Liste der Vorlagen kann nicht vom Knoten gelesen werden."},
    {"reading_vps_kxlist", "Die Liste der im Container installierten Vorlagen wird gelesen."},
    {"kxlist_to_upgrade", "Die folgenden Vorlagen im Container werden aktualisiert:"},
    {"kxlist_to_install", "Die folgenden Vorlagen werden im Container installiert:"},
    {"zbagent_new_packages", "Die folgenden neuen Pakete werden im Container installiert:"},

    {"err_stat_file", "Informationen über die Datei %s konnten nicht abgerufen werden: %s"},
    {"err_get_free_space", "Warnung! Der freie Speicherplatz kann nicht ermittelt werden: "},
    {"err_send_mail", "Warnung: Senden des Installationsberichts per E-Mail fehlgeschlagen."},
    {"err_rm_tmpdir", "Warnung! Entfernen fehlgeschlagen für das temporäre Verzeichnis "},
    {"err_read_prodsinfo", "Lesen der Produktinformationen fehlgeschlagen aus der Datei "},
    {"err_set_proxyvar", "Warnung: Setzen der Umgebungsvariablen http_proxy fehlgeschlagen."},
    {"err_no_packages", "Sie haben nicht angegeben, welche Pakete installiert werden müssen."},
    {"err_apt_reference",
     "Warnung: Die Konfigurationsdatei des Installationsprogramms für Holvantis-Produkte enthält\n"
     "einen falschen Verweis auf ein APT-Paket-Repository. Dieses Repository wird daher nicht gespiegelt."},
    {"err_rc_param",
     "Warnung! Die rc-Konfigurationsdatei des Installationsprogramms für Holvantis-Produkte enthält einen unbekannten Parameter:\n"},
    {"err_chk_md5", "Berechnen einer Prüfsumme fehlgeschlagen für die Datei "},
    {"err_no_pagers", "Warnung: Weder das Dienstprogramm 'less' noch das Dienstprogramm 'more' wurde gefunden."},

    {"err_dep_from_pkg_unresolved",
     "%s: Für die Abhängigkeit \"%s\" wurden keine\n"
     "passenden Lösungen gefunden.\n"},
    {"err_pkg_downgrade",
     "Das Paket '%s' kann nicht auf die Version %s herabgestuft werden:\n"
     "  Die Version %s ist momentan installiert."},
    {"err_pkg_clash", "Pakete \"%s\" und \"%s\" können nicht gleichzeitig installiert werden"},
    {"err_pkg_fileconfl", "wegen des Konflikts mit der Datei \"%s\""},
    {"err_pkg_depconfl", "weil \"%s\" mit \"%s\" in Konflikt steht."},
    {"pkg_select_reason", "Das Paket \"%s\" wurde wegen der folgenden Abhängigkeiten gewählt:"},
    {"pkg_select_depend", "    \"%s\" von \"%s\""},
    {"deps_report_head", "Folgendes könnte das Fehlschlagen der Installation verursacht haben:"},
    {"deps_long_report",
     "Es sind außerdem weitere Probleme aufgetreten. Einzelheiten finden Sie\n"
     "in der Protokolldatei: %s.\n"},

    {"user_canceled", "Vom Benutzer unterbrochen"},
    {"not_canceled_yet",
     "Der Hintergrundprozess kann nicht angehalten werden. Die Aufgabe wird noch ausgeführt."},
    {"goto_webinterface_url",
     "\n"
     "Weboberfläche wird jetzt gestartet.\n"
     "  Bitte öffnen Sie in Ihrem Browser %s.\n"
     "\n"},
    {"webinterface_exit_by_timeout",
     " Das Installationsprogramm für Holvantis-Produkte wurde wegen längerer Inaktivität beendet."},

    {"param_value_rejected", "Warnung: Der für die Einstellung %s angegebene Wert wurde abgelehnt. %s"},
    {"warn_duplicate_component",
     "Warnung: Das Produkt %s hat mehr als eine Komponente namens '%s'; nur die erste wird verwendet."},
    {"warn_set_option_undeclared",
     "Warnung: Keine Komponente des Produkts %s deklariert die mit --set-option angegebene Einstellung %s; der Wert wird ignoriert."},
    {"warn_file_not_read", "Warnung: Die Datei %s wird nicht gelesen: %s."},
    {"file_not_regular", "sie ist keine reguläre Datei"},
    {"file_owned_by_other", "sie gehört einem anderen Benutzer"},
    {"file_writable_by_others", "ihre Gruppe oder andere Benutzer dürfen sie ändern"},
    {"err_settings_unreadable", "%s kann nicht gelesen werden und bleibt unverändert: %s"},
    {"warn_param_file_replaced",
     "Warnung: %s ist nicht mehr die Parameterdatei, die dieser Lauf geschrieben hat; sie "
     "bleibt erhalten"},
    {"warn_log_file_write",
     "Warnung: In die Protokolldatei %s kann nicht geschrieben werden: %s. "
     "Das Protokoll dieses Laufs ist unvollständig."},

    {"warn_deprecated_option", "Warnung: '%s' ist veraltet und hat keine Wirkung.\n"},
};

}  // namespace

// The macro gets the array by name, so this definition has to come after the entries. The array
// sits in an unnamed namespace and is private to this translation unit, which leaves this object
// as the way to reach the texts from elsewhere. A const object at namespace scope has internal
// linkage in C++ unless an earlier declaration marks it extern, so other units can link to it only
// when such a declaration is visible here before this line. The array has static storage duration,
// so references into it stay valid until the program ends.
const MessageTable de_DE_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
