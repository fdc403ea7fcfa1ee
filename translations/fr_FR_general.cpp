// French texts, general part, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Supplies the French wording of an installer's messages as a constant array that pairs a text key
// with a string. The strings cover command-line help, progress and error reports, and the prompts
// of a text-mode wizard. Nothing here looks up or formats text; the array is handed to a message
// table defined after it, the one name this code puts outside the unnamed namespace. Many strings
// are templates or fragments, with %s slots or spaces at their ends, so their exact shape matters
// as much as their wording.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Programme d'installation des Produits Holvantis"},
    {"usage10",
     "Utilisation : zedeviduv_ozozirovi [OPTIONS]\n"
     "\n"
     " Source des produits et des mises à jour du système d'exploitation :\n"
     "  --source <URL ou chemin absolu du fichier .inf3>\n"
     "                         Prendre les produits et les mises à jour du système\n"
     "                         d'exploitation sur le miroir ou dans le fichier .inf3\n"
     "                         indiqué au lieu du serveur de mises à jour Holvantis\n"
     "  Exemples :\n"
     "    --source http://mirror.example.com/holvantis/\n"
     "    --source /mnt/cdrom/products.inf3\n"
     "\n"
     "  --disable-tarvo-sys-updates\n"
     "                         Ne pas utiliser les mises à jour du système\n"
     "                         d'exploitation livrées avec les builds du produit\n"
     "\n"
     "  --add-source <type,priorité,url[,utilisateur,variable d'environnement contenant le mot de passe]>\n"
     "                         Ajouter une source de packages. Types pris en charge :\n"
     "                         repodata, directory.\n"
     "                         La priorité est un nombre de 1 (la plus basse) à 999\n"
     "                         (la plus haute). Le mot de passe est lu dans la\n"
     "                         variable d'environnement indiquée. L'option peut être\n"
     "                         répétée.\n"
     "  Exemple :\n"
     "    --add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     " Options du serveur proxy :\n"
     "    --proxy-host <host>  Nom d'hôte ou adresse IP du serveur proxy\n"
     "\n"
     "    --proxy-port <port>  Port du serveur proxy\n"
     "\n"
     "    --proxy-user <user>  Nom d'utilisateur pour le serveur proxy\n"
     "\n"
     "    --proxy-password <password>\n"
     "                         Mot de passe pour le serveur proxy\n"
     "  Exemple :\n"
     "    --proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     " Sélection d'une version du produit :\n"
     "    --select-product-id <id du produit>\n"
     "                         Sélectionner le produit auquel s'appliquent les options\n"
     "                         de version et de composants qui suivent\n"
     "\n"
     "    --select-release-id <id de la version>\n"
     "                         Sélectionner la version du produit ayant l'id indiqué\n"
     "\n"
     "    --select-release-latest\n"
     "                         Sélectionner la dernière version du produit disponible\n"
     "                         pour votre système d'exploitation\n"
     "\n"
     "    --select-release-current\n"
     "                         Sélectionner la version installée du produit\n"
     "\n"
     "    --show-all-releases  Afficher toutes les versions du produit présentes sur\n"
     "                         la source de mises à jour\n"
     "\n"
     "    --show-releases      Afficher les versions du produit disponibles pour ce\n"
     "                         système\n"
     "\n"
     "    --show-os-list       Afficher les systèmes d'exploitation pris en charge par\n"
     "                         les versions du produit sélectionnées\n"
     "\n"
     "    --check-updates      Vérifier si des mises à jour sont disponibles pour la\n"
     "                         version installée du produit sélectionné\n"
     "  Exemple :\n"
     "    zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     " Options de sélection des composants :\n"
     "    --show-installation-types\n"
     "                         Afficher les types d'installation des versions du\n"
     "                         produit sélectionnées\n"
     "\n"
     "    --installation-type <nom du type>\n"
     "                         Installer les composants du type d'installation\n"
     "                         indiqué (uniquement pour un produit pas encore installé)\n"
     "\n"
     "    --show-components    Afficher les composants des versions du produit\n"
     "                         sélectionnées et leur état\n"
     "\n"
     "    --show-options       Avec --show-components, afficher aussi les paramètres\n"
     "                         des composants\n"
     "\n"
     "    --install-everything Installer tous les composants de la version du produit\n"
     "                         sélectionnée\n"
     "\n"
     "    --install-component <id du composant>\n"
     "                         Installer le composant indiqué ; répétez l'option pour\n"
     "                         installer plusieurs composants\n"
     "\n"
     "    --upgrade-installed-components\n"
     "                         Mettre à niveau tous les composants installés de la\n"
     "                         version du produit sélectionnée\n"
     "\n"
     "    --set-option <arg>   Définir un paramètre de composant du produit\n"
     "                         sélectionné ; <arg> a la forme nom=valeur\n"
     "\n"
     "  Les options de produit, de version et de composants doivent être indiquées\n"
     "  dans cet ordre :\n"
     "   --select-product-id <PROD_ID> \\\n"
     "   --select-release-(id|latest|current) \\\n"
     "   --install-component ou --install-everything ou --upgrade-installed-components\n"
     "\n"
     " Options du programme d'installation :\n"
     "    --target <dir>       Répertoire des fichiers téléchargés (par défaut\n"
     "                         holvantis dans le répertoire personnel)\n"
     "\n"
     "    --show-additional-source-types\n"
     "                         Afficher les types de sources de packages\n"
     "                         supplémentaires utilisables sur ce système d'exploitation\n"
     "\n"
     "    --show-additional-sources\n"
     "                         Afficher les sources de packages supplémentaires\n"
     "                         indiquées dans le fichier de configuration et sur la\n"
     "                         ligne de commande\n"
     "\n"
     "    --show-packages      Afficher les packages que l'installation des composants\n"
     "                         sélectionnés installerait, mettrait à niveau ou\n"
     "                         supprimerait, sans rien installer\n"
     "\n"
     "    --no-space-check     Installer les packages même si l'espace disque est faible\n"
     "\n"
     "    --disable-major-updates\n"
     "                         Ne pas installer les mises à jour majeures du produit en\n"
     "                         mode batch. Seuls des correctifs peuvent alors être\n"
     "                         installés.\n"
     "\n"
     "    --mirror-os <id>     Télécharger la version choisie avec --select-release-id\n"
     "                         pour le système d'exploitation <id> dans le répertoire\n"
     "                         cible afin de créer un miroir local. Peut être répétée.\n"
     "                         La mise en miroir est obsolète.\n"
     "\n"},
    {"usage20",
     "    --install-system-only\n"
     "                         Installer uniquement les packages système nécessaires\n"
     "                         aux produits (utile pour préparer un serveur.)\n"
     "\n"},
    {"usage30",
     "    --use-existing-ports Option propre à FreeBSD. Utiliser la collection de\n"
     "                         ports installée telle quelle (c'est toujours le cas)\n"
     "\n"
     " Utilisez les options suivantes de sélection et d'installation des packages\n"
     " uniquement si vous savez ce que vous faites :\n"
     "    --upgrade-system-packages\n"
     "                         Autoriser le programme d'installation à mettre à niveau\n"
     "                         les packages installés du système d'exploitation\n"
     "\n"
     "    --allow-kernel-install\n"
     "                         Autoriser l'installation de packages du noyau\n"
     "Remarque : sans cette option, le programme d'installation refuse d'installer des packages du noyau.\n"
     "\n"
     "    --reinstall-patch    Réinstaller les correctifs des produits sélectionnés\n"
     "\n"
     "    --skip-patch         Ne pas installer de correctifs ; ne peut pas être\n"
     "                         utilisée avec --reinstall-patch\n"
     "\n"
     "    --skip-cleanup       Laisser le gestionnaire de packages configuré pour les\n"
     "                         sources du produit après l'installation\n"
     "\n"
     " Options d'interaction avec d'autres logiciels :\n"
     "    --enable-xml-output  Afficher les rapports sous forme de documents XML.\n"
     "                         Codes de sortie : 0 en cas de succès, 1 en cas d'échec ;\n"
     "                         avec cette option, le code de sortie est 0 et\n"
     "                         l'attribut status du document indique le résultat.\n"
     "                         Deux exécutions sortent malgré tout avec 1 : celle de\n"
     "                         l'option --service-mode quand elle ne peut pas afficher\n"
     "                         son rapport, et l'interface Web que son exécution de\n"
     "                         l'option --service-mode a cessé d'attendre.\n"
     "\n"
     "    --query-status       Indiquer si une autre instance du programme\n"
     "                         d'installation est en cours d'exécution\n"
     "\n"
     "    --no-daemon          Avec --enable-xml-output, installer au premier plan\n"
     "                         plutôt que dans un processus d'arrière-plan\n"
     "\n"
     " Options propres à FreeBSD :\n"
     "    --cvsup-host <hostname>\n"
     "                         Serveur CVSup à partir duquel la collection de ports\n"
     "                         est mise à jour. Conservée pour compatibilité ; la\n"
     "                         valeur n'est pas utilisée.\n"
     "\n"
     " Remplacer les résultats de la détection du système d'exploitation :\n"
     "    --override-os-name <arg>\n"
     "                         Utiliser <arg> comme nom du système d'exploitation\n"
     "\n"
     "    --override-os-vendor <arg>\n"
     "                         Utiliser <arg> comme éditeur du système d'exploitation,\n"
     "                         par exemple CentOS\n"
     "\n"
     "    --override-os-version <arg>\n"
     "                         Utiliser <arg> comme version du système d'exploitation\n"
     "\n"
     "    --override-os-arch <arg>\n"
     "                         Utiliser <arg> comme architecture du processeur,\n"
     "                         par exemple x86_64\n"
     "\n"
     "    --override-environment <arg>\n"
     "                         Utiliser <arg> comme environnement du système\n"
     "                         (les valeurs possibles sont 'dedicated', 'zb', 'vserver')\n"
     "\n"
     " Options de l'interface utilisateur interactive :\n"
     "    --console-interface  Lancer l'assistant en mode texte (par défaut)\n"
     "\n"
     "    --no-clear           Ne pas effacer l'écran entre les pages de l'assistant\n"
     "\n"
     "    --web-interface      Lancer l'interface Web\n"
     "\n"
     "    --ssl-cert <file.pem>\n"
     "                         Certificat de l'interface Web ; sans cette option, un\n"
     "                         certificat auto-signé est créé\n"
     "\n"
     "    --without-ssl        Lancer l'interface Web sans SSL\n"
     "\n"
     "    --with-ssl           Lancer l'interface Web avec SSL (par défaut)\n"
     "\n"
     "    --disable-browser    Ne pas ouvrir de navigateur Web sur l'interface Web\n"
     "\n"
     "    --service-mode[=<arg>]\n"
     "                         Démarrer l'interface Web en arrière-plan et afficher le\n"
     "                         secret permettant de s'y connecter ; <arg> est la\n"
     "                         première page affichée : 'update' ou 'components'\n"
     "\n"
     "    --set-user-interaction-mode <arg>\n"
     "                         Choisir l'interface : 'textUI' pour l'assistant en mode\n"
     "                         texte ou 'webUI' pour l'interface Web\n"
     "\n"
     " Options de retour d'informations :\n"
     "    --enable-feedback    Autoriser l'envoi de rapports d'erreur à Holvantis\n"
     "\n"
     "    --disable-feedback   Ne pas envoyer de rapports d'erreur à Holvantis\n"
     "\n"
     " Options générales :\n"
     "    --notify-email <email>\n"
     "                         Envoyer une notification à cette adresse e-mail à la\n"
     "                         fin du programme d'installation\n"
     "\n"
     "    --truncate-log       Vider le fichier journal avant d'y écrire\n"
     "\n"
     "    --separate-logs      Écrire un fichier journal daté distinct à chaque\n"
     "                         exécution\n"
     "\n"
     "    --debug              Écrire des informations de débogage dans le fichier\n"
     "                         journal\n"
     "\n"
     "    --disable-self-upgrade\n"
     "                         Ne pas remplacer le programme d'installation par une\n"
     "                         version plus récente\n"
     "\n"
     "    --version            Afficher le nom et la version du programme d'installation\n"
     "\n"
     "    --print-version-of-this-binary\n"
     "                         Afficher uniquement le numéro de version du programme\n"
     "                         d'installation\n"
     "\n"
     "    --usage,\n"
     "    --help               Afficher cette page d'aide\n"
     "\n"},

    {"download_file", "Téléchargement du fichier "},
    {"download_completed", "terminé."},
    {"download_done", "terminé."},

    {"progress_stage_init", "Le programme d'installation des Produits Holvantis a démarré"},
    {"progress_stage_prep", "Préparation du système"},
    {"progress_stage_resolv", "Résolution des packages"},
    {"progress_stage_download", "Téléchargement des packs"},

    {"process_update_yum", "Tentative de mise à jour de l'utilitaire Yum..."},
    {"process_clean_space", "Suppression des fichiers temporaires..."},
    {"process_install_patches", "Installation des correctifs..."},
    {"process_patches_installed", "Les correctifs ont été installés correctement."},
    {"process_done", "terminé"},
    {"process_failed", "échec"},
    {"process_collecting_error_details", "Collecte des détails de l'erreur dans le fichier journal..."},
    {"process_apt_get_update", "Synchronisation des fichiers d'index des packages Debian APT..."},
    {"process_configure_zypper_sources", "Configuration des sources de zypper..."},
    {"process_restore_zypper_sources", "Restauration des sources de zypper..."},

    {"question_continue", "Voulez-vous continuer ?"},
    {"yesno_bottom",
     "Y) Yes;  N) No\n"
     "Tapez Y pour oui ou N pour Non : "},
    {"strong_yesno_bottom", "Tapez Yes ou No : \n"},
    {"message_press_enter", "(appuyez sur la touche Entrée pour continuer)"},
    {"select_item_number", "Tapez le numéro de l'élément à sélectionner : "},
    {"retype_password", "Retapez le mot de passe : "},

    {"check_system_packages", "Recherche des packages installés ... "},
    {"read_system_packages", "Lecture des informations sur les packages installés..."},
    {"hostname_check_failed",
     "Attention : La vérification du nom d'hôte a échoué. Votre nom d'hôte doit être résolu\n"
     "en l'adresse IP correcte de votre serveur, sauf si vous utilisez la traduction\n"
     "d'adresses réseau (NAT). Si vous continuez, il est possible que le produit ne soit\n"
     "pas installé correctement.\n"
     "Voulez-vous poursuivre l'installation ?"},
    {"ignored_hostname_chk",
     "Attention : La vérification du nom d'hôte a échoué.\n"
     "%s\n"
     "Votre nom d'hôte doit être résolu en l'adresse IP correcte de votre serveur, sauf si\n"
     "vous utilisez la traduction d'adresses réseau (NAT).\n"
     "Le programme d'installation poursuit l'installation sans vérifier le nom d'hôte ;\n"
     "il est toutefois possible que le produit ne soit pas installé correctement.\n"},

    {"status_not_locked", "Le programme d'installation des Produits Holvantis n'est pas en cours d'exécution."},
    {"status_locked_by_another",
     "L'opération de mise à jour a été verrouillée par un autre processus de mise à jour."},
    {"status_daemon_launched", "Le démon du programme d'installation des Produits Holvantis a été lancé."},
    {"status_secret_lifetime", "Le secret est valable %s minutes."},
    {"status_not_shared", "La progression de cette exécution n'est pas partagée : seul un serveur d'état démarré par cette exécution la signale, et --query-status répond qu'elle n'est pas disponible."},
    {"status_unavailable", "La progression de l'installation n'est pas disponible : le segment d'état partagé ne peut être ni créé ni ouvert (%s)."},
    {"status_busy",
     "Une autre instance du programme d'installation des Produits Holvantis est déjà en cours d'exécution."},

    {"error_sys_stable", "Certains packages n'ont pas été installés."},
    {"error_sys_unsure",
     "Attention ! Certains packages n'ont pas été installés.\n"
     "Veuillez vérifier que les services de votre système fonctionnent."},
    {"error_sys_broken", "Attention ! Votre logiciel risque de ne pas fonctionner."},
    {"error_rep_again", "Veuillez réessayer d'installer les packages plus tard."},
    {"error_supp_none", "Veuillez résoudre ce problème et réessayer d'installer les packages."},
    {"error_supp_maybe",
     "Veuillez résoudre ce problème et réessayer d'installer les packages.\n"
     "Si vous ne parvenez pas à résoudre le problème vous-même, contactez le support technique du produit."},
    {"error_supp_need", "Veuillez contacter le support technique du produit."},
    {"error_supp_contacts",
     "Vous pouvez contacter le support technique des façons suivantes :\n"
     "\n"},
    {"error_supp_contacts_form",
     "- Envoyez une demande à l'aide du formulaire en ligne à l'adresse\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- Envoyez un e-mail à\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- Appelez le \n"
     "    %s\n"
     "\n"},

    {"wizard_current_settings", "Paramètres actuels :"},
    {"wizard_listed_only", "Veuillez taper l'un des caractères proposés."},
    {"wizard_no_item_num", "Aucun élément ne porte ce numéro."},
    {"wizard_no_such_file", "Le fichier ou le répertoire indiqué n'existe pas."},
    {"wizard_invalid_input",
     "Pour sélectionner ou désélectionner un élément, tapez le numéro correspondant.\n"
     "Pour effectuer une action, tapez la lettre correspondante.\n"
     "Veuillez taper un numéro ou une lettre : "},

    {"releases_reporter_no_updates",
     "Aucune mise à jour. Les versions des composants installés sont à jour"},
    {"releases_reporter_list_empty", "Aucune version du produit ne convient"},

    {"components_allready_installed",
     "La dernière version des produits et tous les composants sélectionnés sont déjà\n"
     " installés. L'installation ne sera pas poursuivie."},
    {"kernel_in_install_list", "Les packages du noyau système suivants seront installés :\n"},
    {"kernel_update_question",
     "Un nouveau noyau système ne prend effet qu'après le redémarrage du serveur.\n"
     "Voulez-vous installer le nouveau noyau système ?"},
    {"system_native_pkg_managers_disabled",
     "Les gestionnaires de packages natifs du système (tels que yum et zypper) ne sont\n"
     "pas pris en charge pour les produits en cours d'installation.\n"},
    {"added_comps_by_deps",
     "Les composants suivants seront installés car ils sont requis par les composants que vous avez sélectionnés :"},
    {"new_build_avail", "Attention : Un nouveau build du produit est disponible sur le serveur."},
    {"major_updates_skipped",
     "Les mises à jour disponibles n'ont pas été installées car il s'agit de mises à jour\n"
     "majeures, et l'installation des mises à jour majeures en mode non interactif est\n"
     "désactivée par l'option --disable-major-updates.\n"},
    {"mirroring_mode_is_deprecated",
     "Remarque : Le mode de mise en miroir est obsolète et risque d'être supprimé des\n"
     "futures versions du programme d'installation des Produits Holvantis. Pour savoir\n"
     "comment créer un miroir avec l'utilitaire rsync, consultez l'article de la base\n"
     "de connaissances à l'adresse\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source",
     "Attention : Des sources CD/DVD ont été détectées dans la liste des sources APT.\n"
     "Le programme d'installation des Produits Holvantis risque de se bloquer lorsque APT tente d'installer un élément depuis le CD/DVD."},

    {"hello_page_hdr", "Bienvenue dans l'Assistant d'installation et de mise à niveau de Holvantis !"},
    {"hello_page_body1",
     "Le logiciel Tarvo(tm) simplifie la configuration et la gestion des serveurs Web\n"
     "sous UNIX et Linux. Découvrez toute la puissance de Tarvo(tm)."},
    {"hello_page_body2",
     "Pour démarrer l'installation ou la mise à niveau, appuyez sur N puis sur Entrée.\n"
     "Pour quitter le programme d'installation, appuyez sur Q puis sur Entrée."},
    {"hello_page_body3",
     "------ IMPORTANT ------\n"
     "\n"
     "* Avant d'installer ou de mettre à niveau un produit Holvantis, veillez à\n"
     "  sauvegarder vos données.\n"
     "\n"
     "* Les nouvelles installations d'un ou de plusieurs produits doivent être\n"
     "  effectuées sur un serveur vierge, où seuls le système d'exploitation et ses\n"
     "  fonctions réseau sont installés.\n"
     "\n"
     "* Holvantis décline toute responsabilité en cas de perte de données ou de\n"
     "  dommages résultant du non-respect de ces recommandations.\n"
     "\n"
     "* En utilisant cet assistant, vous acceptez les conditions générales publiées à\n"
     "  l'adresse http://www.holvantis.example/fr/company/terms/\n"
     "  ainsi que le contrat de licence utilisateur final du panneau."},
    {"hello_page_bottom",
     "N) Page suivante ;  Q) Annuler l'installation\n"
     "Faites votre choix [N]: "},

    {"source_page_hdr", "Source des mises à jour"},
    {"source_page_body",
     "Indiquez l'origine des packages des produits et des packages système, ainsi que\n"
     "le répertoire où les packages téléchargés sont stockés. Les packages peuvent\n"
     "provenir :\n"
     " - du serveur de mises à jour officiel de Holvantis ;\n"
     " - d'un support local (un CD/DVD ou un répertoire contenant le fichier .inf3 des produits) ;\n"
     " - d'un autre site du réseau, par exemple un miroir du serveur de mises à jour."},
    {"source_product_source", " Installer les produits depuis "},
    {"source_system_source", " Installer les packages système depuis "},
    {"source_target_dir", " Stocker les fichiers téléchargés dans "},
    {"source_from_tarvo", "Serveur Holvantis"},
    {"source_from_network", "Autre site du réseau"},
    {"source_from_local", "Support local"},
    {"source_page_bottom",
     "N) Page suivante ; P) Retour ;  Q) Annuler l'installation\n"
     "S) Changer de source ; T) Changer de répertoire cible ;\n"
     "Sélectionnez une action et appuyez sur ENTRÉE [N]: "},
    {"source_select_source",
     "Indiquez l'emplacement des packages de distribution du produit :\n"
     "(1) Support local, (2) Serveur de mises à jour officiel de Holvantis, (3) Autre serveur : "},
    {"source_enter_path", "Indiquez un chemin absolu vers le fichier .inf3"},
    {"source_enter_url",
     "Saisissez l'URL du serveur (une chaîne vide désigne le serveur de mises à jour officiel)"},
    {"source_enter_target", "Saisissez le répertoire de stockage des fichiers téléchargés"},

    {"proxy_page_hdr", "Configuration du Proxy HTTP"},
    {"proxy_page_body",
     "Si vous êtes derrière un pare-feu et utilisez un serveur proxy HTTP pour accéder à\n"
     "Internet, indiquez le serveur proxy. Si le serveur proxy exige une\n"
     "authentification, choisissez \"Utiliser l'authentification\" et saisissez votre nom\n"
     "d'utilisateur et votre mot de passe"},
    {"proxy_no_proxy", " Ne pas utiliser de proxy"},
    {"proxy_page_bottom",
     "N) Page suivante ; P) Retour ;  Q) Annuler l'installation ;\n"
     "S) Sélectionner le serveur proxy ; A) Utiliser l'authentification ;\n"
     "Sélectionnez l'action voulue [N]: "},
    {"proxy_enter_host", "Saisissez le nom d'hôte du proxy (une chaîne vide signifie : pas de proxy)"},
    {"proxy_enter_port", "Saisissez le port du proxy"},
    {"proxy_enter_username",
     "Saisissez le nom d'utilisateur (une chaîne vide signifie : pas d'authentification)"},
    {"proxy_enter_password", "Saisissez le mot de passe"},
    {"proxy_proxy_host", " Utiliser le proxy à l'adresse host:port "},
    {"proxy_no_auth", " Pas d'authentification auprès du proxy"},
    {"proxy_auth", " S'authentifier auprès du proxy en tant qu'utilisateur "},

    {"releases_page_hdr", "Versions du produit"},
    {"releases_page_body",
     "Sélectionnez les produits que vous voulez installer ou mettre à niveau, ainsi que leurs versions :"},
    {"releases_page_bottom",
     "N) Aller à la page suivante ; P) Aller à la page précédente ; Q) Annuler l'installation\n"
     "Pour sélectionner une version, tapez le numéro correspondant ;\n"
     "Sélectionnez une action [N]: "},
    {"releases_no_avail",
     "L'installation ne sera pas poursuivie car votre système d'exploitation\n"
     "\"%s\"\n"
     "n'est pas pris en charge.\n"
     "\n"
     "La liste complète des systèmes d'exploitation pris en charge est disponible à l'adresse\n"
     "http://www.holvantis.example/fr/products/tarvo/reqs/."},
    {"releases_no_selected", "Vous devez sélectionner au moins une version du produit."},
    {"releases_upgrade_request1", "La version du produit "},
    {"releases_upgrade_request2",
     " est installée.\n"
     "Voulez-vous la mettre à niveau ?"},

    {"insttypes_page_hdr", "Types d'installation"},
    {"insttypes_page_hdr1", "Sélectionnez le type d'installation pour %s"},
    {"insttypes_page_body",
     "Un type d'installation est un ensemble prédéfini de composants du produit.\n"
     "Choisissez \"Full\" pour installer tous les composants, ou \"Custom\" pour\n"
     "sélectionner vous-même les composants."},
    {"insttypes_page_bottom",
     "N) Poursuivre l'installation avec le type sélectionné ; P) Aller à la page précédente ; Q) Annuler l'installation ;\n"
     "L) Afficher ou modifier les composants à installer ;\n"
     "Pour sélectionner un type d'installation ou choisir un autre produit, tapez le numéro correspondant ;\n"
     "Sélectionnez une action [N]: "},

    {"ports_dont_touch",
     "Nous vous recommandons d'utiliser l'instantané des ports livré avec cette version\n"
     "du produit pour les raisons suivantes : des packages binaires système précompilés\n"
     "sont disponibles pour cet instantané, ce qui réduit la durée d'installation du\n"
     "produit ; le produit a été testé avec cet instantané et nous ne garantissons pas\n"
     "son bon fonctionnement avec d'autres instantanés des ports.\n"
     "\n"
     "Voulez-vous tout de même utiliser vos ports installés ?"},

    {"components_page_hdr", "Liste des composants primaires"},
    {"components_page_hdr1", "Composants du produit : "},
    {"components_page_body1",
     "Les produits suivants sont sélectionnés pour l'installation. Pour afficher ou\n"
     "modifier les composants d'un produit, tapez le numéro correspondant."},
    {"components_page_body2", "Veuillez sélectionner les composants de %s à installer :"},
    {"components_page_body3", "Sélectionnez les composants de ce groupe à installer :"},
    {"components_page_num_selected", "%s sur %s composants sélectionnés"},
    {"components_page_bottom_head_main",
     "N) Page suivante ; P) Retour ;  Q) Annuler l'installation ;\n"
     "A) Tout sélectionner ; D) Tout désélectionner ;\n"},
    {"components_page_bottom_head_group",
     "(A) Tout sélectionner, (D) Tout désélectionner,\n"
     "(L) Retour à la liste des composants primaires, (Q) Annuler l'installation\n"},
    {"components_page_bottom_toggle_components",
     "Pour sélectionner ou désélectionner un composant, tapez le numéro correspondant ;\n"},
    {"components_page_bottom_toggle_groups",
     "Pour sélectionner ou désélectionner un composant, ou pour ouvrir un groupe, tapez le numéro correspondant ;\n"},
    {"components_page_bottom_bottom_main",
     "Tapez un nombre ou un caractère de l'action désirée [N]: "},
    {"components_page_bottom_bottom_group",
     "Tapez un nombre ou un caractère de l'action désirée [L]: "},
    {"components_need_also", "Le composant que vous avez sélectionné requiert les composants suivants :"},
    {"components_uncheck_also",
     "Les composants sélectionnés suivants requièrent le composant que vous avez désélectionné :"},
    {"components_select_them", "Voulez-vous les sélectionner ?"},
    {"components_deselect_them", "Voulez-vous les désélectionner ?"},
    {"components_atleast_one", "Vous devez sélectionner au moins un composant."},
    {"need_also_message",
     "Les composants sélectionnés requièrent aussi les composants suivants, qui seront également installés : "},

    {"options_page_hdr", "Description des Paramètres des Composants"},
    {"options_page_body1",
     " composants sélectionnés pour l'installation exigent que vous indiquiez certains paramètres.\n"},
    {"options_page_body2",
     "Les paramètres ne sont pas encore définis pour %s composants.\n"
     "\n"},
    {"options_page_body3", "Aucun de ces composants n'a encore de paramètres définis.\n"},
    {"options_page_body4", "Tous les paramètres requis de ces composants sont déjà définis.\n"},
    {"options_page_body5",
     "\n"
     "Composant '%s' : tous les paramètres requis ont été définis.\n"
     "\n"
     "R) Redéfinir les valeurs que je viens de saisir ; N) Continuer\n"
     "Sélectionner une action [N]: "},
    {"options_page_body7", "Saisissez un numéro pour sélectionner un élément [%s]: "},
    {"options_page_bottom",
     "N) Commencer à indiquer les paramètres;\n"
     "L) Retour à la liste des composants primaires; Q) Annuler l'installation\n"
     "Sélectionner une action [N]: "},
    {"options_page_bottom2",
     "N) Commencer à indiquer les paramètres pour tous les composants;\n"
     "U) Indiquer uniquement les paramètres indéfinis;\n"
     "L) Retour à la liste des composants primaires; Q) Annuler l'installation\n"
     "Sélectionner une action [N]: "},
    {"options_page_bottom3",
     "R) Redéfinir les paramètres de tous les composants;\n"
     "N) Ne pas indiquer les paramètres;\n"
     "L) Retour à la liste des composants primaires; Q) Annuler l'installation\n"
     "Sélectionner une action [N]: "},

    {"packages_page_hdr", "Packages à installer"},
    {"packages_page_body1", "Il y a "},
    {"packages_page_body2",
     " packages nécessaires au bon fonctionnement du produit qui\n"
     "n'ont pas été trouvés sur votre système.\n"},
    {"packages_page_body3", "Il y a "},
    {"packages_page_body4",
     " packages qui doivent être mis à niveau pour pouvoir installer\n"
     "le produit.\n"},
    {"packages_page_body5", "Il y a "},
    {"packages_page_body6",
     " packages qui seront supprimés car les packages en cours d'installation\n"
     "les remplacent.\n"},
    {"packages_install_kernel",
     "Attention : Un nouveau noyau système va être installé. Le serveur devra ensuite être\n"
     "redémarré pour que le nouveau noyau prenne effet."},
    {"packages_page_bottom",
     "N) Commencer l'installation des packages ; S) Afficher la liste des packages ;\n"
     "L) Retour à la liste des composants primaires ; Q) Annuler l'installation\n"
     "Sélectionnez une action [N]: "},
    {"packages_no_reqpackages",
     "Aucun package supplémentaire n'est requis pour l'installation des composants sélectionnés."},

    {"diskspace_page_hdr", "Vérification de l'espace disque"},
    {"diskspace_page_bottom",
     "N) Page suivante ; P) Retour ;  Q) Annuler l'installation\n"
     "Sélectionnez une action [N]: "},

    {"install_start", "Démarrage de l'installation des packages"},
    {"install_remove", "Suppression du package "},
    {"install_install_package", "Installation du package "},
    {"install_install_port", "Installation du port "},
    {"install_upgrade_port", "Mise à niveau du port "},
    {"install_ok", "Les packages ont été installés correctement."},
    {"install_error", "Des erreurs se sont produites pendant l'installation."},
    {"install_again",
     "Remarque : Un nouveau build du produit a été publié pendant que le programme d'installation des Produits Holvantis installait les packages.\n"
     "Voulez-vous l'installer ?"},
    {"checking_comps_status", "Détection des composants installés du produit."},
    {"checking_deps", "Vérification de la résolution des dépendances des packages."},
    {"installling_pkgs", "Installation des packages"},
    {"searching_need_pkgs", "Détermination des packages à installer."},
    {"installing_pkglist", "Installation des packages suivants :"},
    {"read_dir_pkglist", "Lecture d'une liste de packages depuis le répertoire "},
    {"read_dir_pkginfo", "Lecture des informations sur les packages du répertoire %s..."},

    {"freebsd_configurator_remove_packages", "Suppression des packages inutiles du système."},
    {"prep_ports", "Préparation des ports pour l'installation du produit :"},
    {"install_portupgrade", "Installation de l'utilitaire portupgrade..."},
    {"deploying_sysports", "Déploiement de l'archive des ports FreeBSD..."},
    {"deploying_prodports", "Déploiement des ports du produit..."},
    {"install_cvsup", "Installation de l'utilitaire cvsup..."},
    {"updating_ports", "Mise à jour des ports à l'aide de l'utilitaire cvsup..."},
    {"downloading_ports_index", "Tentative de téléchargement de l'index des ports..."},
    {"err_downl_ports_index", "Attention : le téléchargement de l'index des ports a échoué."},
    {"no_ports_index", "L'index des ports est introuvable sur le système."},
    {"gen_ports_index",
     "Création d'un fichier d'index des ports. Cette opération peut durer jusqu'à une heure."},
    {"err_set_port_options", "Attention : impossible de définir les options du port "},
    {"err_read_port_options", "Attention : impossible de lire les options par défaut du port "},
    {"indexing_prod_ports", "Ajout des descriptions des ports du produit à l'index des ports..."},
    {"updating_ports_binindex", "Mise à jour de l'index binaire des ports."},
    {"err_update_ports_binindex", "Attention : impossible de mettre à jour l'index binaire."},
    {"updating_pkg_dbase", "Mise à jour de la base de données des packages à l'aide de l'utilitaire pkgdb..."},
    {"err_update_pkg_dbase", "Attention : la mise à jour de la base de données des packages a échoué."},
    {"err_update_binindex", "Attention : impossible de mettre à jour l'index binaire."},
    {"err_port_mtime", "Impossible d'obtenir la date de création du port depuis "},

    {"zbagent_using", "Holvantis Containers a été détecté. Tentative de connexion à ZBAgent..."},
    {"err_zbagent_connect_rsn", "Attention ! La connexion à ZBAgent a échoué : "},
    {"err_zbagent_connect", "Attention : la connexion à ZBAgent a échoué."},
    {"zbagent_ready", "Connexion à ZBAgent établie."},
    {"no_base_kx", "Attention : aucun modèle KX pour le composant de base n'a été trouvé sur le nœud."},
    {"std_tmpl_detected",
     "Attention : impossible d'installer le produit à l'aide de modèles KX car des modèles standard ont été trouvés dans le Container."},
    {"installing_using_kx", "Installation du composant sélectionné à l'aide de modèles KX."},
    {"zbagent_succeed", "ZBAgent a installé les packages correctement."},
    {"err_zbagent_resp", "Attention : une réponse mal formée a été reçue de ZBAgent."},
    {"reading_node_kxlist", "Lecture de la liste des modèles KX disponibles sur le nœud..."},
    {"err_read_node_kxlist", "Attention : impossible de lire la liste des modèles depuis le nœud."},
    {"reading_vps_kxlist", "Lecture de la liste des modèles installés dans le Container."},
    {"kxlist_to_upgrade", "Les modèles suivants du Container seront mis à niveau :"},
    {"kxlist_to_install", "Les modèles suivants seront installés dans le Container :"},
    {"zbagent_new_packages", "Les nouveaux packages suivants seront installés dans le Container :"},

    {"err_stat_file", "Impossible d'obtenir des informations sur le fichier %s : %s"},
    {"err_get_free_space", "Attention ! Impossible de déterminer l'espace disque disponible : "},
    {"err_send_mail", "Attention : l'envoi du rapport d'installation par e-mail a échoué."},
    {"err_rm_tmpdir", "Attention ! Impossible de supprimer le répertoire temporaire "},
    {"err_read_prodsinfo", "Impossible de lire les informations sur le produit dans le fichier "},
    {"err_set_proxyvar", "Attention : impossible de définir la variable d'environnement http_proxy."},
    {"err_no_packages", "Vous n'avez pas indiqué les packages à installer."},
    {"err_apt_reference",
     "Attention : Le fichier de configuration du programme d'installation des Produits Holvantis\n"
     "contient une référence erronée à un dépôt de packages APT. Ce dépôt ne sera donc pas mis en miroir."},
    {"err_rc_param",
     "Attention ! Le fichier de configuration rc du programme d'installation des Produits Holvantis contient un paramètre inconnu :\n"},
    {"err_chk_md5", "Impossible de calculer une somme de contrôle pour le fichier "},
    {"err_no_pagers", "Attention : ni l'utilitaire 'less' ni l'utilitaire 'more' n'ont été trouvés."},

    {"err_dep_from_pkg_unresolved",
     "%s : Aucune solution adaptée n'a été trouvée\n"
     "pour la dépendance \"%s\".\n"},
    {"err_pkg_downgrade",
     "Impossible de rétrograder le pack '%s' vers la version %s :\n"
     "  la version %s est actuellement installée."},
    {"err_pkg_clash", "Les packages \"%s\" et \"%s\" ne peuvent pas être installés en même temps"},
    {"err_pkg_fileconfl", "en raison du conflit avec le fichier \"%s\""},
    {"err_pkg_depconfl", "car \"%s\" est en conflit avec \"%s\"."},
    {"pkg_select_reason", "Le package \"%s\" a été choisi en raison des dépendances suivantes :"},
    {"pkg_select_depend", "    \"%s\" de \"%s\""},
    {"deps_report_head", "Les éléments suivants ont pu provoquer l'échec de l'installation :"},
    {"deps_long_report",
     "D'autres problèmes se sont également produits. Pour plus de détails,\n"
     "consultez le fichier journal : %s.\n"},

    {"user_canceled", "Interrompu par l'utilisateur"},
    {"not_canceled_yet",
     "Impossible d'arrêter le processus d'arrière-plan. La tâche est en cours."},
    {"goto_webinterface_url",
     "\n"
     "L'interface Web est maintenant lancée.\n"
     "  Veuillez consulter %s dans votre navigateur.\n"
     "\n"},
    {"webinterface_exit_by_timeout",
     " Le programme d'installation des Produits Holvantis a été fermé après une longue période d'inactivité."},

    {"param_value_rejected", "Attention : la valeur indiquée pour le paramètre %s a été refusée. %s"},
    {"warn_duplicate_component",
     "Attention : le produit %s comporte plusieurs composants nommés '%s'; seul le premier est utilisé."},
    {"warn_set_option_undeclared",
     "Attention : aucun composant du produit %s ne déclare le paramètre %s indiqué avec --set-option; la valeur est ignorée."},
    {"warn_file_not_read", "Attention : le fichier %s n'est pas lu : %s."},
    {"file_not_regular", "ce n'est pas un fichier ordinaire"},
    {"file_owned_by_other", "il appartient à un autre utilisateur"},
    {"file_writable_by_others", "son groupe ou d'autres utilisateurs peuvent le modifier"},
    {"err_settings_unreadable", "%s ne peut pas être lu et reste inchangé : %s"},
    {"warn_param_file_replaced",
     "Attention : %s n'est plus le fichier de paramètres écrit par cette exécution ; il est "
     "laissé en place"},
    {"warn_log_file_write",
     "Attention : impossible d'écrire dans le fichier journal %s : %s. "
     "Le journal de cette exécution est incomplet."},

    {"warn_deprecated_option", "Attention : '%s' est obsolète et n'a aucun effet.\n"},
};

}  // namespace

// The macro gets the array itself, whose length the compiler deduces from the initializer, so
// adding an entry needs no count to be updated here. The array has static storage duration, so
// references to it or its literals stay valid until the program ends. The unnamed namespace keeps
// the plain name entries local, letting another source file use the same name without a clash. A
// const object at namespace scope has internal linkage in C++ unless an earlier visible
// declaration says extern, so use of this table from other source files depends on such a
// declaration coming before this line.
const MessageTable fr_FR_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
