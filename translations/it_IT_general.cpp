// Italian texts, general part, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Pairs each message key with its Italian text; the keys and the option names inside the texts are
// identifiers and stay untranslated. A %s marks a value filled in later, so its count and order
// are part of the text: in "%s di %s componenti selezionati", 3 and 12 give "3 di 12 componenti
// selezionati", and swapping them reverses the meaning. Leading and trailing spaces matter where a
// sentence is split over keys, as with "Ci sono " and " pacchetti richiesti". Adjacent literals
// join with nothing between them, so each line break needs its own \n, and a text wrapped only in
// the source needs a space at the seam.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Installer dei Prodotti Holvantis"},
    {"usage10",
     "Uso: zedeviduv_ozozirovi [OPTIONS]\n"
     "\n"
     " Sorgente degli aggiornamenti dei prodotti e del sistema operativo:\n"
     "  --source <URL o percorso assoluto del file .inf3>\n"
     "                         Prendere i prodotti e gli aggiornamenti del sistema operativo dal mirror o dal file .inf3\n"
     "                         specificato invece che dal server di aggiornamenti Holvantis\n"
     "  Esempi:\n"
     "    --source http://mirror.example.com/holvantis/\n"
     "    --source /mnt/cdrom/products.inf3\n"
     "\n"
     "  --disable-tarvo-sys-updates\n"
     "                         Non usare gli aggiornamenti del sistema operativo forniti con le versioni del prodotto\n"
     "\n"
     "  --add-source <tipo,priorità,url[,nome utente, ambiente variabile con password]>\n"
     "                         Aggiungere una sorgente di pacchetti. Tipologie supportate: repodata, directory.\n"
     "                         La priorità è un numero da 1 (la più bassa) a 999 (la più alta). La password viene\n"
     "                         letta dalla variabile d'ambiente indicata. L'opzione può essere ripetuta.\n"
     "  Esempio:\n"
     "    --add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     " Opzioni del server proxy:\n"
     "    --proxy-host <host>  Nome host o indirizzo IP del server proxy\n"
     "\n"
     "    --proxy-port <port>  Porta del server proxy\n"
     "\n"
     "    --proxy-user <user>  Nome utente per il server proxy\n"
     "\n"
     "    --proxy-password <password>\n"
     "                         Password per il server proxy\n"
     "  Esempio:\n"
     "    --proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     " Selezionare una versione del prodotto:\n"
     "    --select-product-id <product id>\n"
     "                         Selezionare il prodotto a cui si applicano le opzioni di release e di componenti che seguono\n"
     "\n"
     "    --select-release-id <release id>\n"
     "                         Selezionare la versione del prodotto con l'id specificato\n"
     "\n"
     "    --select-release-latest\n"
     "                         Selezionare l'ultima versione del prodotto disponibile per il tuo sistema operativo\n"
     "\n"
     "    --select-release-current\n"
     "                         Selezionare la versione del prodotto installata\n"
     "\n"
     "    --show-all-releases  Mostrare tutte le versioni del prodotto presenti nella sorgente di aggiornamenti\n"
     "\n"
     "    --show-releases      Mostrare le versioni del prodotto disponibili per questo sistema\n"
     "\n"
     "    --show-os-list       Mostrare i sistemi operativi supportati dalle versioni del prodotto selezionate\n"
     "\n"
     "    --check-updates      Verificare se sono disponibili aggiornamenti per la versione installata del prodotto\n"
     "                         selezionato\n"
     "  Esempio:\n"
     "    zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     " Opzioni per la selezione dei componenti:\n"
     "    --show-installation-types\n"
     "                         Mostrare le tipologie d'installazione delle versioni del prodotto selezionate\n"
     "\n"
     "    --installation-type <type name>\n"
     "                         Installare i componenti della tipologia d'installazione specificata (solo per un\n"
     "                         prodotto non ancora installato)\n"
     "\n"
     "    --show-components    Mostrare i componenti delle versioni del prodotto selezionate e il loro stato\n"
     "\n"
     "    --show-options       Con --show-components, mostrare anche le impostazioni dei componenti\n"
     "\n"
     "    --install-everything Installare tutti i componenti della versione del prodotto selezionata\n"
     "\n"
     "    --install-component <component id>\n"
     "                         Installare il componente specificato; ripetere l'opzione per installare più componenti\n"
     "\n"
     "    --upgrade-installed-components\n"
     "                         Aggiornare tutti i componenti installati della versione del prodotto selezionata\n"
     "\n"
     "    --set-option <arg>   Impostare un parametro di un componente del prodotto selezionato; <arg> ha la\n"
     "                         forma nome=valore\n"
     "\n"
     "  Le opzioni del prodotto, della release e dei componenti devono essere specificate in quest'ordine:\n"
     "   --select-product-id <PROD_ID> \\\n"
     "   --select-release-(id|latest|current) \\\n"
     "   --install-component or --install-everything or --upgrade-installed-components\n"
     "\n"
     " Opzioni dell'installer:\n"
     "    --target <dir>       Directory per i file scaricati (per impostazione predefinita holvantis nella\n"
     "                         directory home)\n"
     "\n"
     "    --show-additional-source-types\n"
     "                         Mostrare le tipologie di sorgenti aggiuntive di pacchetti utilizzabili su questo\n"
     "                         sistema operativo\n"
     "\n"
     "    --show-additional-sources\n"
     "                         Mostrare le sorgenti aggiuntive di pacchetti indicate nel file di configurazione e\n"
     "                         sulla riga di comando\n"
     "\n"
     "    --show-packages      Mostrare i pacchetti che l'installazione dei componenti selezionati installerebbe,\n"
     "                         aggiornerebbe o rimuoverebbe, senza installare nulla\n"
     "\n"
     "    --no-space-check     Installare i pacchetti anche quando lo spazio su disco è scarso\n"
     "\n"
     "    --disable-major-updates\n"
     "                         Non installare gli aggiornamenti importanti del prodotto in modalità batch.\n"
     "\n"
     "    --mirror-os <id>     Scaricare la release scelta con --select-release-id per il sistema operativo <id>\n"
     "                         nella directory di destinazione per preparare un mirror locale. Può essere ripetuta.\n"
     "                         Il mirroring è deprecato.\n"
     "\n"},
    {"usage20",
     " --install-system-only\n"
     "Installare solo i pacchetti di sistema richiesti dai prodotti\n"
     "(può servire per preparare un server per i prodotti.)\n"
     "\n"},
    {"usage30",
     "    --use-existing-ports Opzione specifica di FreeBSD. Usare la collezione di porte installata così com'è\n"
     "                         (ora avviene sempre)\n"
     "\n"
     " Usare le seguenti opzioni per la selezione e l'installazione dei pacchetti\n"
     " solo se si sa cosa si sta facendo:\n"
     "    --upgrade-system-packages\n"
     "                         Consentire all'installer di aggiornare i pacchetti del sistema operativo installati\n"
     "\n"
     "    --allow-kernel-install\n"
     "                         Consentire l'installazione dei pacchetti del kernel\n"
     "Nota: senza questa opzione l'installer si rifiuta di installare i pacchetti del kernel.\n"
     "\n"
     "    --reinstall-patch    Reinstallare i patch dei prodotti selezionati\n"
     "\n"
     "    --skip-patch         Non installare i patch; non si può usare insieme a --reinstall-patch\n"
     "\n"
     "    --skip-cleanup       Lasciare il gestore dei pacchetti configurato per le sorgenti del prodotto dopo\n"
     "                         l'installazione\n"
     "\n"
     " Opzioni per l'interazione con altri software:\n"
     "    --enable-xml-output  Stampare i report come documenti XML.\n"
     "                         Codici di uscita: 0 in caso di successo, 1 in caso di errore; con questa opzione il\n"
     "                         codice di uscita è 0 e l'attributo status del documento indica il risultato.\n"
     "                         Due esecuzioni escono comunque con 1: --service-mode quando non può stampare il\n"
     "                         suo report, e l'interfaccia Web che la sua esecuzione di --service-mode ha smesso\n"
     "                         di attendere.\n"
     "\n"
     "    --query-status       Indicare se è in esecuzione un'altra istanza dell'installer\n"
     "\n"
     "    --no-daemon          Con --enable-xml-output, installare in primo piano invece che in un processo in\n"
     "                         background\n"
     "\n"
     " Opzioni specifiche di FreeBSD:\n"
     "    --cvsup-host <hostname>\n"
     "                         Server CVSup da cui aggiornare la collezione di porte. Mantenuta per compatibilità;\n"
     "                         il valore non viene usato.\n"
     "\n"
     " Sovrascrivere i risultati del rilevamento del sistema operativo:\n"
     "    --override-os-name <arg>\n"
     "                         Usare <arg> come nome del sistema operativo\n"
     "\n"
     "    --override-os-vendor <arg>\n"
     "                         Usare <arg> come fabbricante del sistema operativo, ad esempio CentOS\n"
     "\n"
     "    --override-os-version <arg>\n"
     "                         Usare <arg> come versione del sistema operativo\n"
     "\n"
     "    --override-os-arch <arg>\n"
     "                         Usare <arg> come architettura del processore, ad esempio x86_64\n"
     "\n"
     "    --override-environment <arg>\n"
     "                         Usare <arg> come ambiente del sistema\n"
     "                         (i valori possibili sono 'dedicated', 'zb', 'vserver')\n"
     "\n"
     " Opzioni dell'interfaccia utente interattiva:\n"
     "    --console-interface  Eseguire la procedura guidata testuale (impostazione predefinita)\n"
     "\n"
     "    --no-clear           Non cancellare lo schermo tra le pagine della procedura guidata\n"
     "\n"
     "    --web-interface      Eseguire l'interfaccia Web\n"
     "\n"
     "    --ssl-cert <file.pem>\n"
     "                         Certificato per l'interfaccia Web; senza di esso viene creato un certificato\n"
     "                         autofirmato\n"
     "\n"
     "    --without-ssl        Eseguire l'interfaccia Web senza SSL\n"
     "\n"
     "    --with-ssl           Eseguire l'interfaccia Web con SSL (impostazione predefinita)\n"
     "\n"
     "    --disable-browser    Non aprire un browser Web sull'interfaccia Web\n"
     "\n"
     "    --service-mode[=<arg>]\n"
     "                         Avviare l'interfaccia Web in background e stampare il segreto per accedervi; <arg>\n"
     "                         è la prima pagina da mostrare: 'update' o 'components'\n"
     "\n"
     "    --set-user-interaction-mode <arg>\n"
     "                         Scegliere l'interfaccia: 'textUI' per la procedura guidata testuale o 'webUI' per\n"
     "                         l'interfaccia Web\n"
     "\n"
     " Opzioni generali:\n"
     "    --notify-email <email>\n"
     "                         Inviare una notifica a questo indirizzo e-mail al termine dell'installer\n"
     "\n"
     "    --truncate-log       Svuotare il file di registro prima di scriverci\n"
     "\n"
     "    --separate-logs      Scrivere un file di registro datato separato per ogni esecuzione\n"
     "\n"
     "    --debug              Scrivere le informazioni di debug nel file di registro\n"
     "\n"
     "    --disable-self-upgrade\n"
     "                         Non sostituire l'installer con una versione più recente\n"
     "\n"
     "    --version            Mostrare il nome e la versione dell'installer\n"
     "\n"
     "    --print-version-of-this-binary\n"
     "                         Stampare solo il numero di versione dell'installer\n"
     "\n"
     "    --usage,\n"
     "    --help               Mostrare questa pagina di aiuto\n"
     "\n"},

    {"download_file", "Download del file in corso "},
    {"download_completed", "completato."},
    {"download_done", "completato."},

    {"progress_stage_init", "L'Installer di Prodotti Holvantis è stato avviato"},
    {"progress_stage_prep", "Preparazione del sistema"},
    {"progress_stage_resolv", "Risoluzione dei pacchetti"},
    {"progress_stage_download", "Download dei pacchetti"},

    {"process_update_yum", "Tentativo di aggiornamento dell'utility Yum in corso..."},
    {"process_clean_space", "Rimozione dei file temporanei in corso..."},
    {"process_install_patches", "Installazione dei patch in corso..."},
    {"process_patches_installed", "I patch sono stati installati correttamente."},
    {"process_done", "fine"},
    {"process_failed", "Non riuscito."},
    {"process_collecting_error_details", "Raccolta dei dettagli dell'errore nel file di registro in corso..."},
    {"process_apt_get_update", "Sincronizzazione dei file di indice dei pacchetti di Debian APT in corso..."},
    {"process_configure_zypper_sources", "Configurazione delle sorgenti di zypper in corso..."},
    {"process_restore_zypper_sources", "Ripristino delle sorgenti di zypper in corso..."},

    {"question_continue", "Vuoi continuare?"},
    {"yesno_bottom",
     "Y) Sì; N) No\n"
     "Digitare Y per sì o N per No: "},
    {"strong_yesno_bottom", "Digitare Yes o No: \n"},
    {"message_press_enter", "(premi Invio per continuare)"},
    {"select_item_number", "Digitare il numero della voce che vuoi selezionare: "},
    {"retype_password", "Digitare di nuovo la password: "},

    {"check_system_packages", "Verifica dei pacchetti installati in corso... "},
    {"read_system_packages", "Lettura delle informazioni sui pacchetti installati in corso..."},
    {"hostname_check_failed",
     "Attenzione: la verifica del nome host non è riuscita. Il nome host deve corrispondere\n"
     "all'indirizzo IP corretto del server, tranne nei casi in cui si usa NAT (network address\n"
     "translation). Se continui, è possibile che il prodotto non venga installato\n"
     "correttamente.\n"
     "Vuoi continuare l'installazione?"},
    {"ignored_hostname_chk",
     "Attenzione: la verifica del nome host non è riuscita.\n"
     "%s\n"
     "Il nome host deve corrispondere all'indirizzo IP corretto del server, tranne nei casi\n"
     "in cui si usa NAT (network address translation).\n"
     "L'installer continuerà l'installazione saltando la verifica del nome host;\n"
     "è possibile tuttavia che il prodotto non venga installato correttamente.\n"},

    {"status_not_locked", "L'Installer di Prodotti Holvantis non è in esecuzione."},
    {"status_locked_by_another",
     "L'operazione di aggiornamento è stata bloccata da un altro processo di aggiornamento."},
    {"status_daemon_launched", "Il daemon dell'Installer di Prodotti Holvantis è stato avviato."},
    {"status_secret_lifetime", "Il segreto è valido per %s minuti."},
    {"status_not_shared", "L'avanzamento di questa esecuzione non è condiviso: lo riporta solo un server di stato avviato da questa esecuzione, e --query-status risponde che non è disponibile."},
    {"status_unavailable", "L'avanzamento dell'installazione non è disponibile: non è possibile creare né aprire il segmento di stato condiviso (%s)."},
    {"status_busy", "Un'altra istanza dell'Installer di Prodotti Holvantis è già in esecuzione."},

    {"error_sys_stable", "Non tutti i pacchetti sono stati installati."},
    {"error_sys_unsure",
     "Attenzione! Non tutti i pacchetti sono stati installati.\n"
     "Verifica che i servizi del tuo sistema funzionino."},
    {"error_sys_broken", "Attenzione! Il tuo software potrebbe non funzionare."},
    {"error_rep_again", "Riprova a installare i pacchetti più tardi."},
    {"error_supp_none", "Risolvi questo problema e riprova a installare i pacchetti."},
    {"error_supp_maybe",
     "Risolvi questo problema e riprova a installare i pacchetti.\n"
     "Se non riesci a risolvere il problema da solo, contatta il supporto tecnico del prodotto per ricevere assistenza."},
    {"error_supp_need", "Contatta il supporto tecnico del prodotto."},
    {"error_supp_contacts",
     "Puoi contattare il supporto tecnico nei seguenti modi:\n"
     "\n"},
    {"error_supp_contacts_form",
     "- Invia una richiesta tramite il modulo online all'indirizzo\n"
     "%s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- Invia un messaggio e-mail a\n"
     "%s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- Chiama il numero\n"
     "%s\n"
     "\n"},

    {"wizard_current_settings", "Impostazioni attuali:"},
    {"wizard_listed_only", "Digitare uno dei caratteri elencati."},
    {"wizard_no_item_num", "Non c'è nessuna voce con questo numero."},
    {"wizard_no_such_file", "Il file o la directory specificati non esistono."},
    {"wizard_invalid_input",
     "Per selezionare o deselezionare una voce, digitare il relativo numero.\n"
     "Per eseguire un'azione, digitare la relativa lettera.\n"
     "Digitare un numero o una lettera: "},

    {"releases_reporter_no_updates",
     "Non ci sono aggiornamenti. Hai le versioni aggiornate dei componenti installati"},
    {"releases_reporter_list_empty", "Non ci sono versioni del prodotto adatte"},

    {"components_allready_installed",
     "Hai già installato l'ultima versione dei prodotti e tutti i componenti selezionati.\n"
     "L'installazione non continuerà."},
    {"kernel_in_install_list", "Verranno installati i seguenti pacchetti del kernel di sistema:\n"},
    {"kernel_update_question",
     "Un nuovo kernel di sistema diventa effettivo solo dopo il riavvio del server.\n"
     "Vuoi installare il nuovo kernel di sistema?"},
    {"system_native_pkg_managers_disabled",
     "I gestori di pacchetti nativi del sistema (come yum e zypper) non sono supportati\n"
     "per i prodotti che vengono installati.\n"},
    {"added_comps_by_deps",
     "Verranno installati i seguenti componenti perché sono richiesti dai componenti che hai selezionato:"},
    {"new_build_avail", "Attenzione: sul server è disponibile una nuova versione del prodotto."},
    {"major_updates_skipped",
     "Gli aggiornamenti disponibili non sono stati installati perché sono aggiornamenti importanti,\n"
     "e l'installazione degli aggiornamenti importanti in modalità non interattiva è disattivata\n"
     "dall'opzione --disable-major-updates.\n"},
    {"mirroring_mode_is_deprecated",
     "Nota: la modalità di mirroring è deprecata e potrebbe essere rimossa dalle versioni future\n"
     "dell'Installer di Prodotti Holvantis. Per sapere come preparare un mirror con l'utility\n"
     "rsync, leggi l'articolo della knowledge base all'indirizzo\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source",
     "Attenzione: nella lista delle sorgenti di APT sono state rilevate sorgenti CD/DVD.\n"
     "Questo potrebbe bloccare l'Installer di Prodotti Holvantis quando APT tenta di installare qualcosa dal CD/DVD."},

    {"hello_page_hdr", "Benvenuti nella Procedura Guidata di Installazione e Aggiornamento di Holvantis!"},
    {"hello_page_body1",
     "Il software Tarvo(tm) semplifica la configurazione e la gestione dei server Web basati\n"
     "su UNIX e Linux. Scopri la potenza di Tarvo(tm)."},
    {"hello_page_body2",
     "Per iniziare l'installazione o l'aggiornamento, premi N e quindi Invio.\n"
     "Per uscire dall'installer, premi Q e quindi Invio."},
    {"hello_page_body3",
     "------ IMPORTANTE ------\n"
     "\n"
     "* Prima d'installare o aggiornare qualsiasi prodotto Holvantis, accertati di creare\n"
     "un backup dei tuoi dati.\n"
     "\n"
     "* Le nuove installazioni di uno o più prodotti devono essere eseguite su un server\n"
     "pulito, con installati soltanto il sistema operativo e la sua rete.\n"
     "\n"
     "* Holvantis non si assume alcuna responsabilità per perdite di dati o danni derivanti\n"
     "dal mancato rispetto di queste raccomandazioni.\n"
     "\n"
     "* Usando questa procedura guidata, accetti i termini e le condizioni pubblicati su\n"
     "http://www.holvantis.example/en/company/terms/\n"
     "e il contratto di licenza con l'utente finale del pannello."},
    {"hello_page_bottom",
     "N) Pagina successiva; Q) Annulla l'installazione\n"
     "Seleziona un'azione [N]: "},

    {"source_page_hdr", "Sorgente di aggiornamenti"},
    {"source_page_body",
     "Specificare da dove prendere i pacchetti del prodotto e i pacchetti di sistema, e la\n"
     "directory in cui salvare i pacchetti scaricati. I pacchetti possono provenire da:\n"
     "- il server di aggiornamenti ufficiale di Holvantis;\n"
     "- un supporto locale (un CD/DVD o una directory con il file .inf3 dei prodotti);\n"
     "- un altro sito di rete, come un mirror del server di aggiornamenti."},
    {"source_product_source", " Installare i prodotti da "},
    {"source_system_source", " Installare i pacchetti di sistema da "},
    {"source_target_dir", " Salvare i file scaricati in "},
    {"source_from_tarvo", "Server Holvantis"},
    {"source_from_network", "Altro sito di rete"},
    {"source_from_local", "Supporto locale"},
    {"source_page_bottom",
     "N) Pagina successiva; P) Indietro; Q) Annulla l'installazione\n"
     "S) Cambia la sorgente; T) Cambia la directory di destinazione;\n"
     "Seleziona un'azione e premi INVIO [N]: "},
    {"source_select_source",
     "Specificare la posizione dei pacchetti di distribuzione del prodotto:\n"
     "(1) Supporto locale, (2) Server di aggiornamenti ufficiale di Holvantis, (3) Un altro server: "},
    {"source_enter_path", "Specificare un percorso assoluto al file .inf3"},
    {"source_enter_url",
     "Inserire l'URL del server (una stringa vuota vuol dire il server di aggiornamenti ufficiale)"},
    {"source_enter_target", "Inserire la directory in cui salvare i file scaricati"},

    {"proxy_page_hdr", "Configurazione del Proxy HTTP"},
    {"proxy_page_body",
     "Se si è dietro un firewall e si usa un server proxy HTTP per accedere a Internet,\n"
     "specificare il server proxy. Se il server proxy richiede l'autenticazione, scegliere\n"
     "\"Usa l'autenticazione\" e inserire il nome utente e la password"},
    {"proxy_no_proxy", " Non usare il proxy"},
    {"proxy_page_bottom",
     "N) Pagina successiva; P) Indietro; Q) Annulla l'installazione;\n"
     "S) Seleziona il server proxy; A) Usa l'autenticazione;\n"
     "Seleziona l'azione richiesta [N]: "},
    {"proxy_enter_host", "Inserire il nome host del proxy (una stringa vuota vuol dire senza proxy)"},
    {"proxy_enter_port", "Inserire la porta del proxy"},
    {"proxy_enter_username", "Inserire il nome utente (una stringa vuota vuol dire senza autenticazione)"},
    {"proxy_enter_password", "Inserire la password"},
    {"proxy_proxy_host", " Usare proxy su host:port "},
    {"proxy_no_auth", " Nessuna autenticazione sul proxy"},
    {"proxy_auth", " Autenticarsi sul proxy come utente "},

    {"releases_page_hdr", "Versioni del prodotto"},
    {"releases_page_body",
     "Seleziona i prodotti che vuoi installare o aggiornare e le loro versioni:"},
    {"releases_page_bottom",
     "N) Vai alla pagina successiva; P) Vai alla pagina precedente; Q) Annulla l'installazione\n"
     "Per selezionare una versione, digitare il relativo numero;\n"
     "Selezionare un'azione [N]: "},
    {"releases_no_avail",
     "L'installazione non continuerà perché il tuo sistema operativo\n"
     "\"%s\"\n"
     "non è supportato.\n"
     "\n"
     "La lista completa dei sistemi operativi supportati è disponibile all'indirizzo\n"
     "http://www.holvantis.example/en/products/tarvo/reqs/."},
    {"releases_no_selected", "Devi selezionare almeno una versione del prodotto."},
    {"releases_upgrade_request1", "Hai la versione del prodotto "},
    {"releases_upgrade_request2",
     " installata.\n"
     "Vuoi aggiornarla?"},

    {"insttypes_page_hdr", "Tipologie d'installazione"},
    {"insttypes_page_hdr1", "Seleziona la tipologia d'installazione per %s"},
    {"insttypes_page_body",
     "Una tipologia d'installazione è un insieme predefinito di componenti del prodotto. Scegli\n"
     "\"Full\" per installare tutti i componenti, o \"Custom\" per selezionare tu i componenti."},
    {"insttypes_page_bottom",
     "N) Continua l'installazione con la tipologia selezionata; P) Vai alla pagina precedente; Q) Annulla l'installazione;\n"
     "L) Mostra o cambia i componenti selezionati per l'installazione;\n"
     "Per selezionare una tipologia d'installazione o scegliere un altro prodotto, digitare il relativo numero;\n"
     "Seleziona un'azione [N]: "},

    {"ports_dont_touch",
     "Si consiglia di usare l'istantanea delle porte fornita con questa versione del prodotto\n"
     "per i seguenti motivi: per questa istantanea sono disponibili pacchetti binari di sistema\n"
     "precompilati, il che riduce il tempo d'installazione del prodotto; il prodotto è stato\n"
     "testato su questa istantanea e non garantiamo che funzioni correttamente su altre\n"
     "istantanee delle porte.\n"
     "\n"
     "Vuoi usare comunque le porte installate?"},

    {"components_page_hdr", "Lista di componenti primari"},
    {"components_page_hdr1", "Componenti del prodotto: "},
    {"components_page_body1",
     "I seguenti prodotti sono selezionati per l'installazione. Per visualizzare o cambiare i\n"
     "componenti di un prodotto, digitare il relativo numero."},
    {"components_page_body2", "Seleziona i componenti di %s che vuoi installare:"},
    {"components_page_body3", "Seleziona i componenti di questo gruppo che vuoi installare:"},
    {"components_page_num_selected", "%s di %s componenti selezionati"},
    {"components_page_bottom_head_main",
     "N) Pagina avanti; P) Indietro; Q) Annulla l'installazione;\n"
     "A) Seleziona tutto; D) Deseleziona tutto;\n"},
    {"components_page_bottom_head_group",
     "(A) Seleziona tutto, (D) Deseleziona tutto,\n"
     "(L) Torna alla lista di componenti primari, (Q) Annulla l'installazione\n"},
    {"components_page_bottom_toggle_components",
     "Per selezionare o deselezionare un componente, digitare il relativo numero;\n"},
    {"components_page_bottom_toggle_groups",
     "Per selezionare o deselezionare un componente, o per aprire un gruppo, digitare il relativo numero;\n"},
    {"components_page_bottom_bottom_main",
     "Digita un numero o un carattere per l'azione desiderata [N]: "},
    {"components_page_bottom_bottom_group",
     "Digita un numero o un carattere per l'azione desiderata [L]: "},
    {"components_need_also", "Il componente che hai selezionato richiede i seguenti componenti:"},
    {"components_uncheck_also",
     "I seguenti componenti selezionati richiedono il componente che hai deselezionato:"},
    {"components_select_them", "Vuoi selezionarli?"},
    {"components_deselect_them", "Vuoi deselezionarli?"},
    {"components_atleast_one", "Devi selezionare almeno un componente."},
    {"need_also_message",
     "I componenti selezionati richiedono anche i seguenti componenti, che verranno ugualmente installati: "},

    {"options_page_hdr", "Descrizione dei Parametri dei Componenti"},
    {"options_page_body1",
     " i componenti selezionati per l'installazione richiedono che tu specifichi alcuni parametri.\n"},
    {"options_page_body2",
     "I parametri non sono ancora definiti per %s componenti.\n"
     "\n"},
    {"options_page_body3", "Nessuno di questi componenti ha ancora i parametri definiti.\n"},
    {"options_page_body4", "Tutti i parametri richiesti di questi componenti sono già definiti.\n"},
    {"options_page_body5",
     "\n"
     "Componente '%s': tutti i parametri richiesti sono stati definiti.\n"
     "\n"
     "R) Ridefinire i valori che ho appena immesso; N) Prosegui avanti\n"
     "Seleziona un'azione [N]: "},
    {"options_page_body7", "Inserire un numero per selezionare una voce [%s]: "},
    {"options_page_bottom",
     "N) Inizia a specificare i parametri;\n"
     "L) Ritorna alla lista di componenti primari; Q) Annulla l'installazione\n"
     "Seleziona un'azione [N]: "},
    {"options_page_bottom2",
     "N) Inizia a specificare i parametri per tutti i componenti;\n"
     "U) Specifica solo i parametri non definiti;\n"
     "L) Ritorna alla lista di componenti primari; Q) Annulla l'installazione\n"
     "Seleziona un'azione [N]: "},
    {"options_page_bottom3",
     "R) Ridefinire i parametri per tutti i componenti;\n"
     "N) Ometti la definizione dei parametri;\n"
     "L) Ritorna alla lista di componenti primari; Q) Annulla l'installazione\n"
     "Seleziona un'azione [N]: "},

    {"packages_page_hdr", "Pacchetti da installare"},
    {"packages_page_body1", "Ci sono "},
    {"packages_page_body2",
     " pacchetti richiesti per il corretto funzionamento del prodotto, i quali\n"
     "non sono stati trovati nel sistema.\n"},
    {"packages_page_body3", "Ci sono "},
    {"packages_page_body4",
     " pacchetti che devono essere aggiornati per poter installare\n"
     "il prodotto.\n"},
    {"packages_page_body5", "Ci sono "},
    {"packages_page_body6",
     " pacchetti che verranno rimossi perché i pacchetti in installazione\n"
     "li sostituiscono.\n"},
    {"packages_install_kernel",
     "Attenzione: verrà installato un nuovo kernel di sistema. Il server dovrà poi essere\n"
     "riavviato perché il nuovo kernel diventi effettivo."},
    {"packages_page_bottom",
     "N) Inizia a installare i pacchetti; S) Mostra una lista dei pacchetti;\n"
     "L) Ritorna alla lista di componenti primari; Q) Annulla l'installazione\n"
     "Seleziona un'azione [N]: "},
    {"packages_no_reqpackages",
     "Non sono richiesti pacchetti aggiuntivi per l'installazione dei componenti selezionati."},

    {"diskspace_page_hdr", "Verifica dello spazio su disco"},
    {"diskspace_page_bottom",
     "N) Pagina avanti; P) Indietro; Q) Annulla l'installazione\n"
     "Seleziona un'azione [N]: "},

    {"install_start", "Avvio dell'installazione dei pacchetti"},
    {"install_remove", "Rimozione del pacchetto "},
    {"install_install_package", "Installazione del pacchetto "},
    {"install_install_port", "Installazione della porta "},
    {"install_upgrade_port", "Aggiornamento della porta "},
    {"install_ok", "I pacchetti sono stati installati correttamente."},
    {"install_error", "Si sono verificati alcuni errori durante l'installazione."},
    {"install_again",
     "Nota: mentre l'Installer di Prodotti Holvantis installava i pacchetti è stata rilasciata una nuova versione del prodotto.\n"
     "Vuoi installarla?"},
    {"checking_comps_status", "Rilevamento dei componenti del prodotto installati."},
    {"checking_deps", "Verifica della risoluzione delle dipendenze dei pacchetti."},
    {"installling_pkgs", "Installazione dei pacchetti"},
    {"searching_need_pkgs", "Determinazione dei pacchetti da installare."},
    {"installing_pkglist", "Installazione dei seguenti pacchetti:"},
    {"read_dir_pkglist", "Lettura di una lista di pacchetti dalla directory "},
    {"read_dir_pkginfo", "Lettura delle informazioni sui pacchetti dalla directory %s ..."},

    {"freebsd_configurator_remove_packages", "Rimozione dal sistema dei pacchetti non necessari."},
    {"prep_ports", "Preparazione delle porte per l'installazione del prodotto:"},
    {"install_portupgrade", "Installazione dell'utility portupgrade in corso..."},
    {"deploying_sysports", "Implementazione dell'archivio delle porte di FreeBSD in corso..."},
    {"deploying_prodports", "Implementazione delle porte del prodotto in corso..."},
    {"install_cvsup", "Installazione dell'utility cvsup in corso..."},
    {"updating_ports", "Aggiornamento delle porte con l'utility cvsup in corso..."},
    {"downloading_ports_index", "Tentativo di download dell'indice delle porte in corso..."},
    {"err_downl_ports_index", "Attenzione: download dell'indice delle porte non riuscito."},
    {"no_ports_index", "L'indice delle porte non è stato trovato nel sistema."},
    {"gen_ports_index",
     "Creazione di un file d'indice delle porte. Questa operazione può richiedere fino a un'ora."},
    {"err_set_port_options", "Attenzione: impossibile impostare le opzioni per la porta "},
    {"err_read_port_options", "Attenzione: impossibile leggere le opzioni predefinite per la porta "},
    {"indexing_prod_ports", "Aggiunta delle descrizioni delle porte del prodotto all'indice delle porte in corso..."},
    {"updating_ports_binindex", "Aggiornamento dell'indice binario delle porte."},
    {"err_update_ports_binindex", "Attenzione: impossibile aggiornare l'indice binario."},
    {"updating_pkg_dbase", "Aggiornamento del database dei pacchetti con l'utility pkgdb in corso..."},
    {"err_update_pkg_dbase", "Attenzione: aggiornamento del database dei pacchetti non riuscito."},
    {"err_update_binindex", "Attenzione: impossibile aggiornare l'indice binario."},
    {"err_port_mtime", "Impossibile ripristinare la data di creazione della porta da "},

    {"zbagent_using", "Holvantis Containers è stato rilevato. Tentativo di connessione a ZBAgent in corso..."},
    {"err_zbagent_connect_rsn", "Attenzione! Impossibile connettersi a ZBAgent: "},
    {"err_zbagent_connect", "Attenzione: impossibile connettersi a ZBAgent."},
    {"zbagent_ready", "Connessione a ZBAgent riuscita."},
    {"no_base_kx", "Attenzione: nel nodo non è stato trovato un modello KX per il componente di base."},
    {"std_tmpl_detected",
     "Attenzione: impossibile installare il prodotto con i modelli KX perché nel Container sono stati trovati i modelli standard."},
    {"installing_using_kx", "Installazione del componente selezionato con i modelli KX."},
    {"zbagent_succeed", "ZBAgent ha installato correttamente i pacchetti."},
    {"err_zbagent_resp", "Attenzione: da ZBAgent è stata ricevuta una risposta non valida."},
    {"reading_node_kxlist", "Lettura di una lista di modelli KX disponibili nel nodo in corso..."},
    {"err_read_node_kxlist", "Attenzione: impossibile leggere una lista di modelli dal nodo."},
    {"reading_vps_kxlist", "Lettura di una lista di modelli installati nel Container."},
    {"kxlist_to_upgrade", "I seguenti modelli nel Container verranno aggiornati:"},
    {"kxlist_to_install", "I seguenti modelli verranno installati nel Container:"},
    {"zbagent_new_packages", "I seguenti nuovi pacchetti verranno installati nel Container:"},

    {"err_stat_file", "Impossibile ottenere informazioni sul file %s: %s"},
    {"err_get_free_space", "Attenzione! Impossibile determinare lo spazio libero su disco: "},
    {"err_send_mail", "Attenzione: impossibile inviare il report dell'installazione via e-mail."},
    {"err_rm_tmpdir", "Attenzione! impossibile rimuovere la directory temporanea "},
    {"err_read_prodsinfo", "Impossibile leggere le informazioni sul prodotto dal file "},
    {"err_set_proxyvar", "Attenzione: impossibile impostare la variabile d'ambiente http_proxy."},
    {"err_no_packages", "Non hai specificato quali pacchetti devono essere installati."},
    {"err_apt_reference",
     "Attenzione: il file di configurazione dell'Installer di Prodotti Holvantis contiene un riferimento\n"
     "errato all'archivio di pacchetti APT. Perciò questo archivio non verrà copiato nel mirror."},
    {"err_rc_param",
     "Attenzione! Nel file di configurazione rc dell'Installer di Prodotti Holvantis c'è un parametro sconosciuto:\n"},
    {"err_chk_md5", "Impossibile calcolare una somma di controllo per il file "},
    {"err_no_pagers", "Attenzione: non è stata trovata né l'utility 'less' né l'utility 'more'."},

    {"err_dep_from_pkg_unresolved",
     "%s: non è stata trovata alcuna soluzione adatta\n"
     "per la dipendenza \"%s\".\n"},
    {"err_pkg_downgrade",
     "Impossibile eseguire il downgrade del pacchetto '%s' alla versione %s:\n"
     "la versione %s è attualmente installata."},
    {"err_pkg_clash", "I pacchetti \"%s\" e \"%s\" non possono essere installati contemporaneamente"},
    {"err_pkg_fileconfl", "a causa del conflitto con il file \"%s\""},
    {"err_pkg_depconfl", "perché \"%s\" è in conflitto con \"%s\"."},
    {"pkg_select_reason", "Il pacchetto \"%s\" è stato scelto a causa delle seguenti dipendenze:"},
    {"pkg_select_depend", " \"%s\" da \"%s\""},
    {"deps_report_head", "Quanto segue potrebbe aver causato il fallimento dell'installazione:"},
    {"deps_long_report",
     "Si sono verificati anche altri problemi. Per i dettagli,\n"
     "consulta il file di registro: %s.\n"},

    {"user_canceled", "Interrotto dall'utente"},
    {"not_canceled_yet",
     "Impossibile arrestare il processo in background. Il task è in corso."},
    {"goto_webinterface_url",
     "\n"
     "L'interfaccia Web è stata avviata.\n"
     "Visita %s nel tuo browser.\n"
     "\n"},
    {"webinterface_exit_by_timeout",
     " L'Installer di Prodotti Holvantis è stato chiuso a causa di un lungo periodo d'inattività."},

    {"param_value_rejected", "Attenzione: il valore indicato per l'impostazione %s è stato rifiutato. %s"},
    {"warn_duplicate_component",
     "Attenzione: il prodotto %s ha più di un componente di nome '%s'; viene usato solo il primo."},
    {"warn_set_option_undeclared",
     "Attenzione: nessun componente del prodotto %s dichiara l'impostazione %s indicata con --set-option; il valore viene ignorato."},
    {"warn_file_not_read", "Attenzione: il file %s non viene letto: %s."},
    {"file_not_regular", "non è un file regolare"},
    {"file_owned_by_other", "appartiene a un altro utente"},
    {"file_writable_by_others", "il suo gruppo o altri utenti possono modificarlo"},
    {"err_settings_unreadable", "%s non può essere letto e viene lasciato invariato: %s"},
    {"warn_param_file_replaced",
     "Attenzione: %s non è più il file dei parametri scritto da questa esecuzione; viene "
     "lasciato al suo posto"},
    {"warn_log_file_write",
     "Attenzione: impossibile scrivere nel file di registro %s: %s. "
     "Il registro di questa esecuzione è incompleto."},

    {"warn_deprecated_option", "Attenzione: '%s' è deprecato e non ha alcun effetto.\n"},
};

}  // namespace

// Gives the entries above their external name. The array sits in an unnamed namespace, so its
// plain name cannot clash with an array called entries in another source file, and other files
// reach the texts through this object instead. The array has static storage duration and constant
// contents, so it lasts as long as the program does. In C++ a const object at namespace scope has
// internal linkage unless an earlier declaration makes it extern, so linking to this name from
// elsewhere depends on such a declaration coming before this line.
const MessageTable it_IT_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
