// Dutch general texts, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Holds the Dutch general texts as a constant array of key and text pairs, which the table at the
// end of the file exposes as a pointer and a count. Adjacent literals join into one array before
// the entry constructor deduces its size, so a line break in a text exists only where \n is
// written. The length drops the terminating zero: "gereed" is a char[7] and gets length 6. It
// counts bytes, so an accented letter adds more than one in UTF-8. Keep the entry order, the %s
// placeholders with their order, and leading or trailing spaces in fragments such as "Er zijn ",
// which carry the word gap.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Holvantis Products Installer"},
    {"usage10",
     "Gebruik: zedeviduv_ozozirovi [OPTIES]\n"
     "\n"
     " Bron van producten en van updates van het besturingssysteem:\n"
     "  --source <URL of absoluut zoekpad naar het .inf3-bestand>\n"
     "                         Haal de producten en de updates van het besturingssysteem van de\n"
     "                         opgegeven mirror of uit het opgegeven .inf3-bestand in plaats van\n"
     "                         van de update-server van Holvantis\n"
     "  Voorbeelden:\n"
     "    --source http://mirror.example.com/holvantis/\n"
     "    --source /mnt/cdrom/products.inf3\n"
     "\n"
     "  --disable-tarvo-sys-updates\n"
     "                         Gebruik niet de updates van het besturingssysteem die met de\n"
     "                         productbuilds worden meegeleverd\n"
     "\n"
     "  --add-source <type,prioriteit,url[,gebruikersnaam,omgevingsvariabele met wachtwoord]>\n"
     "                         Voeg een bron van pakketten toe. Ondersteunde typen: repodata,\n"
     "                         directory. De prioriteit is een getal van 1 (laagste) tot 999\n"
     "                         (hoogste). Het wachtwoord wordt gelezen uit de genoemde\n"
     "                         omgevingsvariabele. De optie mag worden herhaald.\n"
     "  Bijvoorbeeld:\n"
     "    --add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     " Opties voor proxyserver:\n"
     "    --proxy-host <host>  Hostnaam of IP-adres van de proxyserver\n"
     "\n"
     "    --proxy-port <poort> Poort van de proxyserver\n"
     "\n"
     "    --proxy-user <gebruiker>\n"
     "                         Gebruikersnaam voor de proxyserver\n"
     "\n"
     "    --proxy-password <wachtwoord>\n"
     "                         Wachtwoord voor de proxyserver\n"
     "  Bijvoorbeeld:\n"
     "    --proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     " Een productversie selecteren:\n"
     "    --select-product-id <productkenmerk>\n"
     "                         Selecteer het product waarvoor de opties voor release en\n"
     "                         componenten die erna volgen gelden\n"
     "\n"
     "    --select-release-id <releasekenmerk>\n"
     "                         Selecteer de productversie met het opgegeven kenmerk\n"
     "\n"
     "    --select-release-latest\n"
     "                         Selecteer de laatste productversie die beschikbaar is voor uw\n"
     "                         besturingssysteem\n"
     "\n"
     "    --select-release-current\n"
     "                         Selecteer de geïnstalleerde productversie\n"
     "\n"
     "    --show-all-releases  Toon alle productversies op de bron van updates\n"
     "\n"
     "    --show-releases      Toon de productversies die beschikbaar zijn voor dit systeem\n"
     "\n"
     "    --show-os-list       Toon de besturingssystemen die door de geselecteerde\n"
     "                         productversies worden ondersteund\n"
     "\n"
     "    --check-updates      Controleer of er updates beschikbaar zijn voor de geïnstalleerde\n"
     "                         versie van het geselecteerde product\n"
     "  Bijvoorbeeld:\n"
     "    zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     " Opties voor het selecteren van componenten:\n"
     "    --installation-type <naam van type>\n"
     "                         Installeer de componenten van het opgegeven installatietype\n"
     "                         (alleen voor een product dat nog niet is geïnstalleerd)\n"
     "\n"
     "    --show-components    Toon de componenten van de geselecteerde productversies en hun\n"
     "                         status\n"
     "\n"
     "    --show-options       Toon met --show-components ook de instellingen van de componenten\n"
     "\n"
     "    --install-everything Installeer alle componenten van de geselecteerde productversie\n"
     "\n"
     "    --install-component <id>\n"
     "                         Installeer het opgegeven component; herhaal de optie om meerdere\n"
     "                         componenten te installeren\n"
     "\n"
     "    --upgrade-installed-components\n"
     "                         Werk alle geïnstalleerde componenten van de geselecteerde\n"
     "                         productversie bij\n"
     "\n"
     "    --set-option <arg>   Stel een instelling van een component van het geselecteerde\n"
     "                         product in; <arg> heeft de vorm naam=waarde\n"
     "\n"
     "  De opties voor product, release en componenten moeten in deze volgorde worden opgegeven:\n"
     "   --select-product-id <PROD_ID> \\\n"
     "   --select-release-(id|latest|current) \\\n"
     "   --install-component of --install-everything of --upgrade-installed-components\n"
     "\n"
     " Opties voor de installer:\n"
     "    --target <dir>       Map voor de gedownloade bestanden (standaard holvantis in de\n"
     "                         thuismap)\n"
     "\n"
     "    --show-additional-source-types\n"
     "                         Toon de typen extra pakketbronnen die op dit besturingssysteem\n"
     "                         kunnen worden gebruikt\n"
     "\n"
     "    --show-additional-sources\n"
     "                         Toon de extra pakketbronnen die in het configuratiebestand en op\n"
     "                         de opdrachtregel zijn opgegeven\n"
     "\n"
     "    --show-packages      Toon de pakketten die de installatie van de geselecteerde\n"
     "                         componenten zou installeren, bijwerken of verwijderen, en\n"
     "                         installeer niets\n"
     "\n"
     "    --no-space-check     Installeer pakketten, ook als er weinig schijfruimte is\n"
     "\n"
     "    --disable-major-updates\n"
     "                         Installeer in de batchmodus geen grote updates van producten.\n"
     "\n"
     "    --mirror-os <id>     Download de release die met --select-release-id is gekozen voor\n"
     "                         het besturingssysteem <id> naar de doelmap om een lokale mirror\n"
     "                         in te richten. Kan worden herhaald. De mirror-modus is verouderd.\n"
     "\n"},
    {"usage20",
     "    --install-system-only\n"
     "                         Installeer alleen de systeempakketten die de producten nodig\n"
     "                         hebben (u hebt dit mogelijk nodig om een server voor te bereiden\n"
     "                         op producten.)\n"
     "\n"},
    {"usage30",
     "    --use-existing-ports Optie alleen voor FreeBSD. Gebruik de geïnstalleerde\n"
     "                         poortcollectie zoals die is (dit gebeurt nu altijd)\n"
     "\n"
     " Gebruik de volgende opties voor het selecteren en installeren van pakketten\n"
     " alleen als u weet wat u doet:\n"
     "    --upgrade-system-packages\n"
     "                         Laat de installer geïnstalleerde pakketten van het\n"
     "                         besturingssysteem bijwerken\n"
     "\n"
     "    --allow-kernel-install\n"
     "                         Sta de installatie van kernelpakketten toe\n"
     "Opmerking: zonder deze optie weigert de installer kernelpakketten te installeren.\n"
     "\n"
     "    --reinstall-patch    Installeer de patches van de geselecteerde producten opnieuw\n"
     "\n"
     "    --skip-patch         Installeer geen patches; kan niet samen met --reinstall-patch\n"
     "                         worden gebruikt\n"
     "\n"
     "    --skip-cleanup       Laat de pakketbeheerder na de installatie geconfigureerd voor de\n"
     "                         bronnen van de producten\n"
     "\n"
     " Opties voor samenwerking met andere software:\n"
     "    --enable-xml-output  Druk de rapporten af als XML-documenten. Afsluitcodes: 0 bij\n"
     "                         succes, 1 bij een fout; met deze optie is de afsluitcode 0\n"
     "                         en geeft het statusattribuut van het document het resultaat aan.\n"
     "                         Twee runs eindigen toch met 1: --service-mode als het zijn\n"
     "                         rapport niet kan afdrukken, en de webinterface waarop de\n"
     "                         run van --service-mode niet meer wacht.\n"
     "\n"
     "    --query-status       Geef aan of er een ander exemplaar van de installer actief is\n"
     "\n"
     "    --no-daemon          Installeer met --enable-xml-output op de voorgrond in plaats van\n"
     "                         in een achtergrondproces\n"
     "\n"
     " Opties specifiek voor FreeBSD:\n"
     "    --cvsup-host <hostnaam>\n"
     "                         CVSup-server om de poortcollectie vanaf bij te werken. Behouden\n"
     "                         voor compatibiliteit; de waarde wordt niet gebruikt.\n"
     "\n"
     " Resultaten van de detectie van het besturingssysteem overschrijven:\n"
     "    --override-os-name <arg>\n"
     "                         Gebruik <arg> als naam van het besturingssysteem\n"
     "\n"
     "    --override-os-vendor <arg>\n"
     "                         Gebruik <arg> als leverancier van het besturingssysteem,\n"
     "                         bijvoorbeeld CentOS\n"
     "\n"
     "    --override-os-version <arg>\n"
     "                         Gebruik <arg> als versie van het besturingssysteem\n"
     "\n"
     "    --override-os-arch <arg>\n"
     "                         Gebruik <arg> als processorarchitectuur, bijvoorbeeld x86_64\n"
     "\n"
     "    --override-environment <arg>\n"
     "                         Gebruik <arg> als omgeving van het systeem (mogelijke waarden\n"
     "                         zijn 'dedicated', 'zb', 'vserver')\n"
     "\n"
     " Opties voor de interactieve gebruikersinterface:\n"
     "    --console-interface  Start de tekstwizard (de standaard)\n"
     "\n"
     "    --no-clear           Wis het scherm niet tussen de pagina's van de wizard\n"
     "\n"
     "    --web-interface      Start de webinterface\n"
     "\n"
     "    --ssl-cert <file.pem>\n"
     "                         Certificaat voor de webinterface; zonder deze optie wordt een\n"
     "                         zelfondertekend certificaat aangemaakt\n"
     "\n"
     "    --without-ssl        Start de webinterface zonder SSL\n"
     "\n"
     "    --with-ssl           Start de webinterface met SSL (de standaard)\n"
     "\n"
     "    --disable-browser    Open geen webbrowser op de webinterface\n"
     "\n"
     "    --service-mode[=<arg>]\n"
     "                         Start de webinterface op de achtergrond en druk het geheim af om\n"
     "                         erop aan te melden; <arg> is de eerste pagina die wordt getoond:\n"
     "                         'update' of 'components'\n"
     "\n"
     "    --set-user-interaction-mode <arg>\n"
     "                         Kies de interface: 'textUI' voor de tekstwizard of 'webUI' voor\n"
     "                         de webinterface\n"
     "\n"
     " Algemene opties:\n"
     "    --notify-email <e-mailadres>\n"
     "                         Stuur een melding naar dit e-mailadres wanneer de installer klaar\n"
     "                         is\n"
     "\n"
     "    --truncate-log       Wis het logbestand voordat erin wordt geschreven\n"
     "\n"
     "    --separate-logs      Schrijf voor elke uitvoering een apart logbestand met datum\n"
     "\n"
     "    --debug              Schrijf foutopsporingsinformatie naar het logbestand\n"
     "\n"
     "    --disable-self-upgrade\n"
     "                         Vervang de installer niet door een nieuwere versie\n"
     "\n"
     "    --version            Toon de naam en de versie van de installer\n"
     "\n"
     "    --print-version-of-this-binary\n"
     "                         Druk alleen het versienummer van de installer af\n"
     "\n"
     "    --usage,\n"
     "    --help               Toon deze helppagina\n"
     "\n"},
    {"download_file", "Bestand downloaden "},
    {"download_completed", "voltooid."},
    {"download_done", "is voltooid."},
    {"progress_stage_init", "Holvantis Products Installer is gestart"},
    {"progress_stage_prep", "Het systeem voorbereiden"},
    {"progress_stage_resolv", "Pakket analyseren"},
    {"progress_stage_download", "Pakketten downloaden"},
    {"process_update_yum", "Bezig met bijwerken van het hulpprogramma Yum..."},
    {"process_clean_space", "Tijdelijke bestanden verwijderen..."},
    {"process_install_patches", "Bezig met installatie van patches..."},
    {"process_patches_installed", "De patches zijn met succes geïnstalleerd."},
    {"process_done", "gereed"},
    {"process_failed", "mislukt"},
    {"process_collecting_error_details",
     "Bezig met verzamelen van foutgegevens in het logbestand..."},
    {"process_apt_get_update",
     "Bezig met synchroniseren van de indexbestanden van Debian APT-pakketten..."},
    {"process_configure_zypper_sources", "Bezig met configureren van zypper-bronnen..."},
    {"process_restore_zypper_sources", "Bezig met herstellen van zypper-bronnen..."},
    {"question_continue", "Wilt u doorgaan?"},
    {"yesno_bottom",
     "Y) Ja;  N) Nee\n"
     "Geef Y op voor Ja (Yes), of N voor Nee (No): "},
    {"strong_yesno_bottom", "Typ Yes of No: \n"},
    {"message_press_enter", "(druk op Enter om door te gaan)"},
    {"select_item_number", "Geef het getal op van het onderdeel dat u wilt selecteren: "},
    {"retype_password", "Typ het wachtwoord opnieuw: "},
    {"check_system_packages", "Bezig met controleren van geïnstalleerde pakketten... "},
    {"read_system_packages", "Bezig met lezen van informatie over geïnstalleerde pakketten..."},
    {"hostname_check_failed",
     "Waarschuwing: Controle van hostnaam is mislukt. Uw hostnaam moet leiden naar het juiste IP-adres\n"
     "van uw server, tenzij u gebruik maakt van network address translation (NAT).\n"
     "Als u doorgaat, bestaat de kans dat het product niet goed zal worden geïnstalleerd.\n"
     "Wilt u doorgaan met de installatie?"},
    {"ignored_hostname_chk",
     "Waarschuwing: Controle van hostnaam is mislukt.\n"
     "%s\n"
     "Uw hostnaam moet leiden naar het juiste IP-adres van uw server, tenzij u gebruik\n"
     "maakt van network address translation (NAT).\n"
     "De installer zal doorgaan, maar de hostnaamcontrole overslaan. Daardoor bestaat de \n"
     "kans dat het product niet goed zal worden geïnstalleerd.\n"},
    {"status_not_locked", "Holvantis Products Installer is niet actief."},
    {"status_locked_by_another", "De update is vergrendeld door een ander updateproces."},
    {"status_daemon_launched", "De daemon van Holvantis Products Installer is gestart."},
    {"status_secret_lifetime", "Het geheim is %s minuten geldig."},
    {"status_not_shared", "De voortgang van deze uitvoering wordt niet gedeeld: alleen een statusserver die door deze uitvoering is gestart, meldt hem, en --query-status antwoordt dat hij niet beschikbaar is."},
    {"status_unavailable", "De voortgang van de installatie is niet beschikbaar: het gedeelde statussegment kan niet worden aangemaakt of geopend (%s)."},
    {"status_busy", "Er is al een ander exemplaar van Holvantis Products Installer actief."},
    {"error_sys_stable", "Niet alle pakketten zijn geïnstalleerd."},
    {"error_sys_unsure",
     "Waarschuwing! Niet alle pakketten zijn geïnstalleerd.\n"
     "Controleer of uw systeemdiensten werken."},
    {"error_sys_broken", "Let op! Uw software werkt mogelijk niet."},
    {"error_rep_again", "Probeer de pakketten later opnieuw te installeren."},
    {"error_supp_none", "Los dit probleem op en probeer de pakketten opnieuw te installeren."},
    {"error_supp_maybe",
     "Los dit probleem op en probeer de pakketten opnieuw te installeren.\n"
     "Als u het probleem niet zelf kunt oplossen, neem dan voor hulp contact op met de technische ondersteuning van het product."},
    {"error_supp_need", "Neem contact op met de technische ondersteuning van het product."},
    {"error_supp_contacts",
     "U kunt op de volgende manieren contact opnemen met de technische ondersteuning:\n"
     "\n"},
    {"error_supp_contacts_form",
     "- Dien een aanvraag in via een online formulier op\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- Stuur een e-mailbericht naar\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- Bel\n"
     "    %s\n"
     "\n"},
    {"wizard_current_settings", "Huidige instellingen:"},
    {"wizard_listed_only", "Typ een van de vermelde karakters."},
    {"wizard_no_item_num", "Er is geen onderdeel met dit getal."},
    {"wizard_no_such_file", "Het opgegeven bestand of de opgegeven map bestaat niet."},
    {"wizard_invalid_input",
     "Om een onderdeel te selecteren of om de selectie ongedaan te maken, geeft u het juiste getal op.\n"
     "Om een handeling uit te voeren, geeft u de juiste letter op.\n"
     "Geef een getal of letter op: "},
    {"releases_reporter_no_updates",
     "Er zijn geen updates. U hebt de nieuwste versies van de geïnstalleerde componenten"},
    {"releases_reporter_list_empty", "Er zijn geen geschikte productversies"},
    {"components_allready_installed",
     "U beschikt al over de laatste versie van het product (de producten) en alle geselecteerde\n"
     " componenten zijn geïnstalleerd. De installatie zal niet worden vervolgd."},
    {"kernel_in_install_list", "De volgende kernelpakketten van het systeem worden geïnstalleerd:\n"},
    {"kernel_update_question",
     "Een nieuwe kernel van het systeem werkt pas nadat de server opnieuw is opgestart.\n"
     "Wilt u de nieuwe kernel van het systeem installeren?"},
    {"system_native_pkg_managers_disabled",
     "De eigen pakketbeheerders van het systeem (zoals yum en zypper) worden niet\n"
     "ondersteund voor de producten die worden geïnstalleerd.\n"},
    {"added_comps_by_deps",
     "De volgende componenten worden geïnstalleerd omdat de componenten die u hebt geselecteerd ze vereisen:"},
    {"new_build_avail", "Waarschuwing: Er is een nieuwe productbuild beschikbaar op de server."},
    {"major_updates_skipped",
     "De beschikbare updates zijn niet geïnstalleerd omdat het grote updates zijn, en de\n"
     "installatie van grote updates in de niet-interactieve modus is uitgeschakeld door de optie\n"
     "--disable-major-updates.\n"},
    {"mirroring_mode_is_deprecated",
     "Opmerking: De mirror-modus is verouderd en kan in toekomstige versies van\n"
     "Holvantis Products Installer worden verwijderd. Lees het artikel in de kennisbank op\n"
     "http://www.holvantis.example/kb/article/9323\n"
     "om te leren hoe u met het hulpprogramma rsync een mirror inricht.\n"},
    {"warn_apt_cdrom_in_source",
     "Waarschuwing: Er zijn CD/DVD-bronnen aangetroffen in de APT-bronlijst.\n"
     "Daardoor kan Holvantis Products Installer vastlopen wanneer APT iets probeert te installeren vanaf de CD/DVD."},
    {"hello_page_hdr", "Welkom bij de Holvantis installatie- en upgradewizard!"},
    {"hello_page_body1",
     "Tarvo(tm)-software vereenvoudigt de configuratie en het beheer van webservers op basis van UNIX en Linux. Ervaar de kracht van Tarvo(tm)."},
    {"hello_page_body2",
     "Druk op N en daarna op Enter om de installatie of upgrade te starten.\n"
     "Druk op Q en daarna op Enter om de installer af te sluiten."},
    {"hello_page_body3",
     "------ BELANGRIJK ------\n"
     "\n"
     "* Maak voordat u een product van Holvantis installeert of een upgrade uitvoert\n"
     "altijd eerst een reservekopie van uw gegevens.\n"
     "\n"
     "* Een nieuwe installatie van een of meer producten moet worden uitgevoerd \n"
     "op een schone server. Alleen het besturingssysteem met de netwerkoptie mag zijn geïnstalleerd."},
    {"hello_page_bottom",
     "N) Volgende pagina;  Q) Installatie annuleren\n"
     "Selecteer optie [N]: "},
    {"source_page_hdr", "Bron van updates"},
    {"source_page_body",
     "Geef op waar de productpakketten en de systeempakketten vandaan komen, en\n"
     "in welke map de gedownloade pakketten worden opgeslagen. De pakketten kunnen komen\n"
     "van:\n"
     " - de officiële update-server van Holvantis;\n"
     " - een lokaal medium (een CD/DVD of een map met het .inf3-bestand van de producten);\n"
     " - een andere netwerklocatie, zoals een mirror van de update-server."},
    {"source_product_source", " Producten installeren vanaf "},
    {"source_system_source", " Systeempakketten installeren vanaf "},
    {"source_target_dir", " Gedownloade bestanden opslaan in "},
    {"source_from_tarvo", "Holvantis-server"},
    {"source_from_network", "Andere netwerklocatie"},
    {"source_from_local", "Lokale media"},
    {"source_page_bottom",
     "N) Volgende pagina; P) Terugkeren;  Q) Installatie annuleren\n"
     "S) Bron wijzigen; T) Doelmap wijzigen;\n"
     "Selecteer optie en druk op ENTER [N]: "},
    {"source_select_source",
     "Geef de locatie op van de distributiepakketten van het product:\n"
     "(1) Lokaal medium, (2) Officiële update-server van Holvantis, (3) Andere server: "},
    {"source_enter_path", "Geef een absoluut zoekpad op naar het .inf3-bestand"},
    {"source_enter_url",
     "Geef de URL van de server op (een lege tekenreeks betekent de officiële update-server)"},
    {"source_enter_target", "Geef de map op waarin gedownloade bestanden worden opgeslagen"},
    {"proxy_page_hdr", "Configuratie van HTTP-proxy"},
    {"proxy_page_body",
     "Als u zich achter een firewall bevindt en een HTTP-proxyserver gebruikt om toegang te krijgen tot het internet,\n"
     "geef dan de proxyserver op. Als de proxyserver verificatie vereist, kies dan\n"
     "\"Verificatie gebruiken\" en geef uw gebruikersnaam en wachtwoord op."},
    {"proxy_no_proxy", " Geen proxy gebruiken"},
    {"proxy_page_bottom",
     "N) Volgende pagina; P) Terugkeren;  Q) Installatie annuleren;\n"
     "S) Proxyserver selecteren; A) Verificatie gebruiken;\n"
     "Selecteer de gewenste optie [N]: "},
    {"proxy_enter_host",
     "Geef de hostnaam van de proxy op (een lege tekenreeks betekent geen proxy)"},
    {"proxy_enter_port", "Geef de poort van de proxy op"},
    {"proxy_enter_username",
     "Geef de gebruikersnaam op (een lege tekenreeks betekent geen verificatie)"},
    {"proxy_enter_password", "Geef het wachtwoord op"},
    {"proxy_proxy_host", " Gebruik proxy op host:port "},
    {"proxy_no_auth", " Geen verificatie bij de proxy"},
    {"proxy_auth", " Verificatie bij de proxy als gebruiker "},
    {"releases_page_hdr", "Productversies"},
    {"releases_page_body",
     "Selecteer de producten die u wilt installeren of bijwerken, en hun versies:"},
    {"releases_page_bottom",
     "N) Naar de volgende pagina; P) Naar de vorige pagina; Q) Installatie annuleren\n"
     "Typ het betreffende getal om een versie te selecteren;\n"
     "Selecteer optie [N]: "},
    {"releases_no_avail",
     "De installatie zal niet worden vervolgd omdat uw besturingssysteem\n"
     "\"%s\"\n"
     "niet wordt ondersteund.\n"
     "\n"
     "De volledige lijst van ondersteunde besturingssystemen is beschikbaar op\n"
     "http://www.holvantis.example/en/products/tarvo/reqs/."},
    {"releases_no_selected", "U moet ten minste een productversie selecteren."},
    {"releases_upgrade_request1", "U hebt de productversie "},
    {"releases_upgrade_request2",
     " geïnstalleerd.\n"
     "Wilt u deze bijwerken?"},
    {"insttypes_page_hdr", "Installatietypen"},
    {"insttypes_page_hdr1", "Selecteer het installatietype voor %s"},
    {"insttypes_page_body",
     "Een installatietype is een vooraf bepaalde set productcomponenten. Kies \"Full\" om\n"
     "alle componenten te installeren, of \"Custom\" om zelf de componenten te selecteren."},
    {"insttypes_page_bottom",
     "N) Installatie voortzetten met het geselecteerde type; P) Naar de vorige pagina; Q) Installatie annuleren;\n"
     "L) Componenten voor installatie bekijken of wijzigen;\n"
     "Typ het betreffende getal om een installatietype of een ander product te selecteren;\n"
     "Selecteer optie [N]: "},
    {"ports_dont_touch",
     "Wij raden u aan de snapshot van de poorten te gebruiken die met deze productversie\n"
     "wordt meegeleverd, om de volgende redenen: voor deze snapshot zijn vooraf gecompileerde\n"
     "binaire systeempakketten beschikbaar, wat de installatietijd van het product verkort;\n"
     "Het product is getest met deze snapshot en wij garanderen niet dat het product goed\n"
     "werkt met andere snapshots van de poorten.\n"
     "\n"
     "Wilt u toch uw geïnstalleerde poorten gebruiken?"},
    {"components_page_hdr", "Hoofdlijst van componenten"},
    {"components_page_hdr1", "Productcomponenten: "},
    {"components_page_body1",
     "De volgende producten zijn geselecteerd voor installatie. Typ het betreffende getal om de\n"
     "componenten van een product te bekijken of te wijzigen."},
    {"components_page_body2", "Selecteer de componenten van %s die u wilt installeren:"},
    {"components_page_body3", "Selecteer de componenten van deze groep die u wilt installeren:"},
    {"components_page_num_selected", "%s van %s componenten geselecteerd"},
    {"components_page_bottom_head_main",
     "N) Volgende pagina; P) Terugkeren;  Q) Installatie annuleren;\n"
     "A) Alles selecteren; D) Selectie opheffen;\n"},
    {"components_page_bottom_head_group",
     "(A) Alles selecteren, (D) Selectie opheffen, \n"
     "(L) Terug naar de lijst met componenten,  (Q) Installatie annuleren\n"},
    {"components_page_bottom_toggle_components",
     "Typ het betreffende getal om een component te selecteren of de selectie ongedaan te maken;\n"},
    {"components_page_bottom_toggle_groups",
     "Typ het betreffende getal om een component te selecteren of de selectie ongedaan te maken, of om een groep te openen;\n"},
    {"components_page_bottom_bottom_main",
     "Geef het getal of karakter van de gewenste actie op [N]: "},
    {"components_page_bottom_bottom_group",
     "Geef het getal of karakter van de gewenste actie op [L]: "},
    {"components_need_also",
     "Het component dat u hebt geselecteerd vereist de volgende componenten:"},
    {"components_uncheck_also",
     "De volgende geselecteerde componenten vereisen het component waarvan u de selectie hebt opgeheven:"},
    {"components_select_them", "Wilt u deze selecteren?"},
    {"components_deselect_them", "Wilt u de selectie ervan opheffen?"},
    {"components_atleast_one", "U moet ten minste een component selecteren."},
    {"need_also_message",
     "De geselecteerde componenten vereisen ook de volgende componenten, die eveneens worden geïnstalleerd: "},
    {"options_page_hdr", "Beschrijving van de parameters van componenten"},
    {"options_page_body1",
     " componenten die zijn geselecteerd voor installatie vereisen dat u bepaalde parameters instelt.\n"},
    {"options_page_body2",
     "Er zijn nog geen parameters ingesteld voor de componenten van %s.\n"
     "\n"},
    {"options_page_body3", "Voor geen van deze componenten zijn de parameters al ingesteld.\n"},
    {"options_page_body4", "Alle vereiste parameters van deze componenten zijn al ingesteld.\n"},
    {"options_page_body5",
     "\n"
     "Component '%s': alle vereiste parameters zijn ingesteld.\n"
     "\n"
     "R) Zojuist ingevoerde waarden opnieuw instellen; N) Doorgaan\n"
     "Selecteer optie [N]: "},
    {"options_page_body7", "Geef het nummer op van het onderdeel van uw keuze [%s]: "},
    {"options_page_bottom",
     "N) Beginnen met het instellen van parameters;\n"
     "L) Terug naar de hoofdlijst van componenten; Q) Installatie annuleren\n"
     "Selecteer optie [N]: "},
    {"options_page_bottom2",
     "N) Beginnen met het instellen van parameters voor alle componenten;\n"
     "U) Alleen parameters instellen die nog niet zijn ingesteld;\n"
     "L) Terug naar de hoofdlijst van componenten; Q) Installatie annuleren\n"
     "Selecteer optie [N]: "},
    {"options_page_bottom3",
     "R) Parameters voor alle componenten opnieuw instellen;\n"
     "N) Instellen van parameters overslaan;\n"
     "L) Terug naar de hoofdlijst van componenten; Q) Installatie annuleren\n"
     "Selecteer optie [N]: "},
    {"packages_page_hdr", "Te installeren pakketten"},
    {"packages_page_body1", "Er zijn "},
    {"packages_page_body2",
     " pakketten vereist om het product goed te laten werken, die\n"
     "niet in uw systeem zijn gevonden.\n"},
    {"packages_page_body3", "Er zijn "},
    {"packages_page_body4",
     " pakketten die moeten worden bijgewerkt \n"
     "om het product te kunnen installeren.\n"},
    {"packages_page_body5", "Er zijn "},
    {"packages_page_body6",
     " pakketten die worden verwijderd omdat de pakketten die worden geïnstalleerd\n"
     "ze vervangen.\n"},
    {"packages_install_kernel",
     "Waarschuwing: Er wordt een nieuwe kernel van het systeem geïnstalleerd. De server moet daarna\n"
     "opnieuw worden opgestart om de nieuwe kernel te laten werken."},
    {"packages_page_bottom",
     "N) Beginnen met installeren van pakketten; S) Lijst van pakketten tonen;\n"
     "L) Terug naar de hoofdlijst van componenten; Q) Installatie annuleren\n"
     "Selecteer optie [N]: "},
    {"packages_no_reqpackages",
     "Voor de installatie van de geselecteerde componenten zijn geen extra pakketten vereist."},
    {"diskspace_page_hdr", "Controle van schijfruimte"},
    {"diskspace_page_bottom",
     "N) Volgende pagina; P) Terugkeren;  Q) Installatie annuleren\n"
     "Selecteer optie [N]: "},
    {"install_start", "Bezig met starten van de installatie van pakketten"},
    {"install_remove", "Bezig met verwijderen van het pakket "},
    {"install_install_package", "Bezig met installatie van het pakket "},
    {"install_install_port", "Bezig met installatie van de poort "},
    {"install_upgrade_port", "Bezig met bijwerken van de poort "},
    {"install_ok", "De pakketten zijn met succes geïnstalleerd."},
    {"install_error", "Er zijn fouten opgetreden tijdens de installatie."},
    {"install_again",
     "Opmerking: Er is een nieuwe versie (build) van het product verschenen terwijl Holvantis Products Installer bezig was met de installatie van pakketten.\n"
     "Wilt u deze installeren?"},
    {"checking_comps_status", "Bezig met detecteren van geïnstalleerde productcomponenten."},
    {"checking_deps", "Bezig met controleren of de pakketafhankelijkheden zijn opgelost."},
    {"installling_pkgs", "Pakketten installeren"},
    {"searching_need_pkgs", "Bezig met bepalen welke pakketten moeten worden geïnstalleerd."},
    {"installing_pkglist", "Bezig met installatie van de volgende pakketten:"},
    {"read_dir_pkglist", "Bezig met lezen van een lijst van pakketten uit de map "},
    {"read_dir_pkginfo", "Bezig met lezen van de informatie over de pakketten uit de map %s..."},
    {"freebsd_configurator_remove_packages",
     "Bezig met verwijderen van overbodige pakketten uit het systeem."},
    {"prep_ports", "Bezig met voorbereiden van poorten voor installatie van het product:"},
    {"install_portupgrade", "Bezig met installatie van het hulpprogramma portupgrade..."},
    {"deploying_sysports", "Installeren van FreeBSD-poortarchief..."},
    {"deploying_prodports", "Installeren van productpoorten..."},
    {"install_cvsup", "Bezig met installatie van het hulpprogramma cvsup..."},
    {"updating_ports", "Bezig met bijwerken van poorten met het hulpprogramma cvsup..."},
    {"downloading_ports_index", "Bezig met downloaden van poortindex..."},
    {"err_downl_ports_index", "Waarschuwing: Downloaden van poortindex is mislukt."},
    {"no_ports_index", "Er is geen poortindex gevonden in het systeem."},
    {"gen_ports_index", "Bezig met aanmaken van een poortindexbestand. Dit kan tot een uur duren."},
    {"err_set_port_options", "Waarschuwing: Kan de opties niet instellen voor de poort "},
    {"err_read_port_options", "Waarschuwing: Kan de standaardopties niet lezen voor de poort "},
    {"indexing_prod_ports",
     "Bezig met toevoegen van beschrijvingen van productpoorten aan de poortindex..."},
    {"updating_ports_binindex",
     "Bezig met bijwerken van de binaire index (binaryindex) van poorten."},
    {"err_update_ports_binindex", "Waarschuwing: Kan de binaire index niet bijwerken."},
    {"updating_pkg_dbase",
     "Bezig met bijwerken van de pakketdatabase met het hulpprogramma pkgdb..."},
    {"err_update_pkg_dbase", "Waarschuwing: Bijwerken van de pakketdatabase is mislukt."},
    {"err_update_binindex", "Waarschuwing: Kan de binaire index niet bijwerken."},
    {"err_port_mtime", "Kan het tijdstip van aanmaken van de poort niet ophalen uit "},
    {"zbagent_using",
     "Er zijn Holvantis Containers aangetroffen. Bezig met verbinden met ZBAgent..."},
    {"err_zbagent_connect_rsn", "Waarschuwing! Kan geen verbinding maken met ZBAgent: "},
    {"err_zbagent_connect", "Waarschuwing: Kan geen verbinding maken met ZBAgent."},
    {"zbagent_ready", "Met succes verbonden met ZBAgent."},
    {"no_base_kx",
     "Waarschuwing: Er is op de node geen KX-sjabloon voor het basiscomponent gevonden."},
    {"std_tmpl_detected",
     "Waarschuwing: Kan het product niet installeren met KX-sjablonen omdat er standaardsjablonen in de Container zijn gevonden."},
    {"installing_using_kx",
     "Bezig met installatie van het geselecteerde component met KX-sjablonen."},
    {"zbagent_succeed", "ZBAgent heeft de pakketten met succes geïnstalleerd."},
    {"err_zbagent_resp", "Waarschuwing: Er is een ongeldig antwoord ontvangen van ZBAgent."},
    {"reading_node_kxlist",
     "Bezig met lezen van een lijst van KX-sjablonen die op de node beschikbaar zijn..."},
    {"err_read_node_kxlist", "Waarschuwing: Kan geen lijst van sjablonen lezen van de node."},
    {"reading_vps_kxlist",
     "Bezig met lezen van een lijst van sjablonen die in de Container zijn geïnstalleerd."},
    {"kxlist_to_upgrade", "De volgende sjablonen in de Container worden bijgewerkt:"},
    {"kxlist_to_install", "De volgende sjablonen worden in de Container geïnstalleerd:"},
    {"zbagent_new_packages", "De volgende nieuwe pakketten worden in de Container geïnstalleerd:"},
    {"err_stat_file", "Kan geen informatie over het bestand %s verkrijgen: %s"},
    {"err_get_free_space", "Waarschuwing! Kan de hoeveelheid vrije schijfruimte niet bepalen: "},
    {"err_send_mail", "Waarschuwing: Kan het installatierapport niet per e-mail verzenden."},
    {"err_rm_tmpdir", "Waarschuwing! Verwijderen van de tijdelijke map is mislukt "},
    {"err_read_prodsinfo", "Kan geen productinformatie lezen vanuit het bestand "},
    {"err_set_proxyvar", "Waarschuwing: Kan de omgevingsvariabele http_proxy niet instellen."},
    {"err_no_packages", "U hebt niet opgegeven welke pakketten moeten worden geïnstalleerd."},
    {"err_apt_reference",
     "Waarschuwing: Het configuratiebestand van Holvantis Products Installer bevat een onjuiste verwijzing\n"
     "naar de opslag van APT-pakketten. Daarom wordt deze opslag niet gespiegeld (mirror)."},
    {"err_rc_param",
     "Waarschuwing! Er staat een onbekende parameter in het rc-configuratiebestand van Holvantis Products Installer:\n"},
    {"err_chk_md5", "Kan geen checksum berekenen voor het bestand "},
    {"err_no_pagers", "Waarschuwing: Kan geen 'less' en ook geen 'more'-hulpprogramma's vinden."},
    {"err_dep_from_pkg_unresolved",
     "%s: Er zijn geen geschikte oplossingen gevonden\n"
     "voor de afhankelijkheid \"%s\".\n"},
    {"err_pkg_downgrade",
     "Kan het pakket '%s' niet downgraden naar versie %s:\n"
     "  versie %s is momenteel geïnstalleerd."},
    {"err_pkg_clash",
     "De pakketten \"%s\" en \"%s\" kunnen niet tegelijkertijd worden geïnstalleerd"},
    {"err_pkg_fileconfl", "vanwege het conflict met het bestand \"%s\""},
    {"err_pkg_depconfl", "omdat \"%s\" conflicteert met \"%s\"."},
    {"pkg_select_reason", "Het pakket \"%s\" is gekozen vanwege de volgende afhankelijkheden:"},
    {"pkg_select_depend", "    \"%s\" van \"%s\""},
    {"deps_report_head", "Het volgende kan de oorzaak zijn van het mislukken van de installatie:"},
    {"deps_long_report",
     "Er zijn ook andere problemen opgetreden. Zie voor details\n"
     "het logbestand: %s.\n"},
    {"user_canceled", "Onderbroken door gebruiker"},
    {"not_canceled_yet", "Kan het proces op de achtergrond niet stoppen. De taak is nog bezig."},
    {"goto_webinterface_url",
     "\n"
     "De webinterface is nu opgestart.\n"
     "  Ga met uw browser naar %s.\n"
     "\n"},
    {"webinterface_exit_by_timeout",
     " De Holvantis Products Installer is afgesloten vanwege een lange periode zonder activiteit."},
    {"param_value_rejected",
     "Waarschuwing: De opgegeven waarde voor de instelling %s is geweigerd. %s"},
    {"warn_duplicate_component",
     "Waarschuwing: Het product %s heeft meerdere componenten met de naam '%s'; alleen het eerste wordt gebruikt."},
    {"warn_set_option_undeclared",
     "Waarschuwing: Geen enkele component van het product %s declareert de met --set-option opgegeven instelling %s; de waarde wordt genegeerd."},
    {"warn_file_not_read", "Waarschuwing: het bestand %s wordt niet gelezen: %s."},
    {"file_not_regular", "het is geen gewoon bestand"},
    {"file_owned_by_other", "het is van een andere gebruiker"},
    {"file_writable_by_others", "de groep of anderen kunnen het wijzigen"},
    {"err_settings_unreadable", "%s kan niet worden gelezen en blijft ongewijzigd: %s"},
    {"warn_param_file_replaced",
     "Waarschuwing: %s is niet meer het parameterbestand dat deze uitvoering heeft "
     "geschreven; het blijft staan"},
    {"warn_log_file_write",
     "Waarschuwing: kan niet schrijven naar het logbestand %s: %s. "
     "Het logbestand van deze uitvoering is onvolledig."},
    {"warn_deprecated_option", "Waarschuwing: '%s' is verouderd en heeft geen effect.\n"},
};

}  // namespace

// The macro divides sizeof(entries) by the size of one entry, so the count follows when entries
// are added or removed; this works only while entries is a real array in scope, since a pointer
// would give a wrong count. The table copies no text: it points at the array above, which has
// static storage and so stays valid for the whole run, although its name is private to this file.
// Both members are constant expressions, so the table is filled before any dynamic initializer
// runs. A const object at namespace scope is visible to other source files only if an earlier
// declaration marks it extern.
const MessageTable nl_NL_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
