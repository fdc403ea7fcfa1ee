// Spanish texts, general part, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Supplies the Spanish wording of the installer's help, wizard pages, prompts, progress lines and
// errors as pairs of key and text, gathered into one constant table. Keys are identifiers, so odd
// spellings such as "installling_pkgs" must stay, while the text may change. Each %s must keep its
// number and order: "err_pkg_downgrade" takes package, wanted version, installed version. Some
// texts are pieces of one sentence, so edge spaces matter: "Hay " and " paquetes necesarios" leave
// room for a count between them. Menu letters, option names and quoted values stay untranslated,
// since the user types them. Adjacent literals join with nothing added, so every line break needs
// its own \n.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Instalador de Productos Holvantis"},
    {"usage10",
     "Uso: zedeviduv_ozozirovi [OPCIONES]\n"
     "\n"
     " Fuente de los productos y de las actualizaciones del sistema operativo:\n"
     "  --source <URL o ruta absoluta al archivo .inf3>\n"
     "                         Tomar los productos y las actualizaciones del sistema\n"
     "                         operativo del mirror o del archivo .inf3 indicado en\n"
     "                         lugar del servidor de actualizaciones de Holvantis\n"
     "  Ejemplos:\n"
     "    --source http://mirror.example.com/holvantis/\n"
     "    --source /mnt/cdrom/products.inf3\n"
     "\n"
     "  --disable-tarvo-sys-updates\n"
     "                         No utilizar las actualizaciones del sistema operativo\n"
     "                         que se incluyen en las compilaciones del producto\n"
     "\n"
     "  --add-source <tipo,prioridad,url[,usuario,variable de entorno con la contraseña]>\n"
     "                         Añadir una fuente de paquetes. Tipos admitidos:\n"
     "                         repodata, directory.\n"
     "                         La prioridad es un número de 1 (la más baja) a 999\n"
     "                         (la más alta). La contraseña se lee de la variable de\n"
     "                         entorno indicada. La opción puede repetirse.\n"
     "  Ejemplo:\n"
     "    --add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     " Opciones del servidor proxy:\n"
     "    --proxy-host <host>  Nombre de host o dirección IP del servidor proxy\n"
     "\n"
     "    --proxy-port <port>  Puerto del servidor proxy\n"
     "\n"
     "    --proxy-user <user>  Nombre de usuario para el servidor proxy\n"
     "\n"
     "    --proxy-password <password>\n"
     "                         Contraseña para el servidor proxy\n"
     "  Ejemplo:\n"
     "    --proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     " Selección de una versión del producto:\n"
     "    --select-product-id <id del producto>\n"
     "                         Seleccionar el producto al que se aplican las opciones\n"
     "                         de versión y de componentes que le siguen\n"
     "\n"
     "    --select-release-id <id de la versión>\n"
     "                         Seleccionar la versión del producto con el id indicado\n"
     "\n"
     "    --select-release-latest\n"
     "                         Seleccionar la última versión del producto disponible\n"
     "                         para su sistema operativo\n"
     "\n"
     "    --select-release-current\n"
     "                         Seleccionar la versión instalada del producto\n"
     "\n"
     "    --show-all-releases  Mostrar todas las versiones del producto de la fuente\n"
     "                         de actualizaciones\n"
     "\n"
     "    --show-releases      Mostrar las versiones del producto disponibles para\n"
     "                         este sistema\n"
     "\n"
     "    --show-os-list       Mostrar los sistemas operativos admitidos por las\n"
     "                         versiones del producto seleccionadas\n"
     "\n"
     "    --check-updates      Comprobar si hay actualizaciones disponibles para la\n"
     "                         versión instalada del producto seleccionado\n"
     "  Ejemplo:\n"
     "    zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     " Opciones para seleccionar componentes:\n"
     "    --show-installation-types\n"
     "                         Mostrar los tipos de instalación de las versiones del\n"
     "                         producto seleccionadas\n"
     "\n"
     "    --installation-type <nombre del tipo>\n"
     "                         Instalar los componentes del tipo de instalación\n"
     "                         indicado (solo para un producto aún no instalado)\n"
     "\n"
     "    --show-components    Mostrar los componentes de las versiones del producto\n"
     "                         seleccionadas y su estado\n"
     "\n"
     "    --show-options       Junto con --show-components, mostrar también la\n"
     "                         configuración de los componentes\n"
     "\n"
     "    --install-everything Instalar todos los componentes de la versión del\n"
     "                         producto seleccionada\n"
     "\n"
     "    --install-component <id del componente>\n"
     "                         Instalar el componente indicado; repita la opción para\n"
     "                         instalar varios componentes\n"
     "\n"
     "    --upgrade-installed-components\n"
     "                         Actualizar todos los componentes instalados de la\n"
     "                         versión del producto seleccionada\n"
     "\n"
     "    --set-option <arg>   Definir un parámetro de componente del producto\n"
     "                         seleccionado; <arg> tiene la forma nombre=valor\n"
     "\n"
     "  Las opciones de producto, de versión y de componentes deben indicarse en este\n"
     "  orden:\n"
     "   --select-product-id <PROD_ID> \\\n"
     "   --select-release-(id|latest|current) \\\n"
     "   --install-component o --install-everything o --upgrade-installed-components\n"
     "\n"
     " Opciones del instalador:\n"
     "    --target <dir>       Directorio para los archivos descargados (de forma\n"
     "                         predeterminada, holvantis en el directorio personal)\n"
     "\n"
     "    --show-additional-source-types\n"
     "                         Mostrar los tipos de fuentes de paquetes adicionales\n"
     "                         que pueden utilizarse en este sistema operativo\n"
     "\n"
     "    --show-additional-sources\n"
     "                         Mostrar las fuentes de paquetes adicionales indicadas\n"
     "                         en el archivo de configuración y en la línea de comandos\n"
     "\n"
     "    --show-packages      Mostrar los paquetes que la instalación de los\n"
     "                         componentes seleccionados instalaría, actualizaría o\n"
     "                         eliminaría, sin instalar nada\n"
     "\n"
     "    --no-space-check     Instalar los paquetes aunque quede poco espacio en disco\n"
     "\n"
     "    --disable-major-updates\n"
     "                         No instalar actualizaciones importantes del producto en\n"
     "                         el modo por lotes. Entonces solo pueden instalarse\n"
     "                         parches.\n"
     "\n"
     "    --mirror-os <id>     Descargar la versión elegida con --select-release-id\n"
     "                         para el sistema operativo <id> en el directorio de\n"
     "                         destino para crear un mirror local. Puede repetirse.\n"
     "                         La creación de mirrors está obsoleta.\n"
     "\n"},
    {"usage20",
     "    --install-system-only\n"
     "                         Instalar solo los paquetes del sistema que necesitan\n"
     "                         los productos (puede servir para preparar un servidor.)\n"
     "\n"},
    {"usage30",
     "    --use-existing-ports Opción específica de FreeBSD. Utilizar la colección de\n"
     "                         puertos instalada tal como está (ahora siempre se hace)\n"
     "\n"
     " Utilice las siguientes opciones para seleccionar e instalar paquetes\n"
     " solo si sabe lo que está haciendo:\n"
     "    --upgrade-system-packages\n"
     "                         Permitir que el instalador actualice los paquetes\n"
     "                         instalados del sistema operativo\n"
     "\n"
     "    --allow-kernel-install\n"
     "                         Permitir la instalación de paquetes del kernel\n"
     "Nota: sin esta opción el instalador se niega a instalar paquetes del kernel.\n"
     "\n"
     "    --reinstall-patch    Volver a instalar los parches de los productos\n"
     "                         seleccionados\n"
     "\n"
     "    --skip-patch         No instalar parches; no puede utilizarse junto con\n"
     "                         la opción --reinstall-patch\n"
     "\n"
     "    --skip-cleanup       Dejar el gestor de paquetes configurado para las fuentes\n"
     "                         del producto después de la instalación\n"
     "\n"
     " Opciones de interacción con otro software:\n"
     "    --enable-xml-output  Imprimir los informes como documentos XML.\n"
     "                         Códigos de salida: 0 si todo va bien, 1 si hay un fallo;\n"
     "                         con esta opción el código de salida es 0 y el\n"
     "                         atributo status del documento indica el resultado.\n"
     "                         Aun así, dos ejecuciones salen con 1: --service-mode\n"
     "                         cuando no puede imprimir su informe, y la interfaz web\n"
     "                         a la que su ejecución de --service-mode dejó de esperar.\n"
     "\n"
     "    --query-status       Indicar si se está ejecutando otra instancia del\n"
     "                         instalador\n"
     "\n"
     "    --no-daemon          Junto con --enable-xml-output, instalar en primer plano\n"
     "                         en lugar de en un proceso en segundo plano\n"
     "\n"
     " Opciones específicas de FreeBSD:\n"
     "    --cvsup-host <hostname>\n"
     "                         Servidor CVSup desde el que se actualiza la colección\n"
     "                         de puertos. Se mantiene por compatibilidad; el valor no\n"
     "                         se utiliza.\n"
     "\n"
     " Sustitución de los resultados de la detección del sistema operativo:\n"
     "    --override-os-name <arg>\n"
     "                         Utilizar <arg> como nombre del sistema operativo\n"
     "\n"
     "    --override-os-vendor <arg>\n"
     "                         Utilizar <arg> como fabricante del sistema operativo,\n"
     "                         por ejemplo CentOS\n"
     "\n"
     "    --override-os-version <arg>\n"
     "                         Utilizar <arg> como versión del sistema operativo\n"
     "\n"
     "    --override-os-arch <arg>\n"
     "                         Utilizar <arg> como arquitectura del procesador,\n"
     "                         por ejemplo x86_64\n"
     "\n"
     "    --override-environment <arg>\n"
     "                         Utilizar <arg> como entorno del sistema\n"
     "                         (los valores posibles son 'dedicated', 'zb', 'vserver')\n"
     "\n"
     " Opciones de la interfaz de usuario interactiva:\n"
     "    --console-interface  Ejecutar el asistente de texto (opción predeterminada)\n"
     "\n"
     "    --no-clear           No borrar la pantalla entre las páginas del asistente\n"
     "\n"
     "    --web-interface      Ejecutar la interfaz web\n"
     "\n"
     "    --ssl-cert <file.pem>\n"
     "                         Certificado para la interfaz web; sin él se crea un\n"
     "                         certificado autofirmado\n"
     "\n"
     "    --without-ssl        Ejecutar la interfaz web sin SSL\n"
     "\n"
     "    --with-ssl           Ejecutar la interfaz web con SSL (opción predeterminada)\n"
     "\n"
     "    --disable-browser    No abrir un navegador web en la interfaz web\n"
     "\n"
     "    --service-mode[=<arg>]\n"
     "                         Iniciar la interfaz web en segundo plano e imprimir la\n"
     "                         clave secreta para acceder a ella; <arg> es la primera\n"
     "                         página que se muestra: 'update' o 'components'\n"
     "\n"
     "    --set-user-interaction-mode <arg>\n"
     "                         Elegir la interfaz: 'textUI' para el asistente de\n"
     "                         texto o 'webUI' para la interfaz web\n"
     "\n"
     " Opciones de envío de comentarios:\n"
     "    --enable-feedback    Permitir el envío de informes de errores a Holvantis\n"
     "\n"
     "    --disable-feedback   No enviar informes de errores a Holvantis\n"
     "\n"
     " Opciones generales:\n"
     "    --notify-email <email>\n"
     "                         Enviar una notificación a esta dirección de correo\n"
     "                         electrónico cuando el instalador haya terminado\n"
     "\n"
     "    --truncate-log       Vaciar el archivo de registro antes de escribir en él\n"
     "\n"
     "    --separate-logs      Escribir un archivo de registro fechado distinto en cada\n"
     "                         ejecución\n"
     "\n"
     "    --debug              Escribir información de depuración en el archivo de\n"
     "                         registro\n"
     "\n"
     "    --disable-self-upgrade\n"
     "                         No sustituir el instalador por una versión más reciente\n"
     "\n"
     "    --version            Mostrar el nombre y la versión del instalador\n"
     "\n"
     "    --print-version-of-this-binary\n"
     "                         Imprimir solo el número de versión del instalador\n"
     "\n"
     "    --usage,\n"
     "    --help               Mostrar esta página de ayuda\n"
     "\n"},

    {"download_file", "Descargando el archivo "},
    {"download_completed", "completado."},
    {"download_done", "completado."},

    {"progress_stage_init", "Instalador de Productos Holvantis iniciado"},
    {"progress_stage_prep", "Preparando el sistema"},
    {"progress_stage_resolv", "Resolviendo paquetes"},
    {"progress_stage_download", "Descargando paquetes"},

    {"process_update_yum", "Intentando actualizar la utilidad Yum..."},
    {"process_clean_space", "Eliminando los archivos temporales..."},
    {"process_install_patches", "Instalando parches..."},
    {"process_patches_installed", "Los parches se han instalado correctamente."},
    {"process_done", "hecho"},
    {"process_failed", "error"},
    {"process_collecting_error_details", "Recopilando los detalles del error en el archivo de registro..."},
    {"process_apt_get_update", "Sincronizando los archivos de índice de paquetes de Debian APT..."},
    {"process_configure_zypper_sources", "Configurando las fuentes de zypper..."},
    {"process_restore_zypper_sources", "Restaurando las fuentes de zypper..."},

    {"question_continue", "¿Desea continuar?"},
    {"yesno_bottom",
     "Y) Sí;  N) No\n"
     "Escriba Y para sí o N para No: "},
    {"strong_yesno_bottom", "Escriba Yes (sí) o No (no): \n"},
    {"message_press_enter", "(presione Enter para continuar)"},
    {"select_item_number", "Escriba el número del elemento que desea seleccionar: "},
    {"retype_password", "Vuelva a escribir la contraseña: "},

    {"check_system_packages", "Comprobando los paquetes instalados... "},
    {"read_system_packages", "Leyendo la información de los paquetes instalados..."},
    {"hostname_check_failed",
     "Aviso: Error al comprobar el nombre de host. El nombre de host debe resolverse a la\n"
     "dirección IP correcta de su servidor, excepto si utiliza traducción de direcciones\n"
     "de red (NAT). Si continúa, es posible que el producto no se instale\n"
     "correctamente.\n"
     "¿Desea continuar con la instalación?"},
    {"ignored_hostname_chk",
     "Aviso: Error al comprobar el nombre de host.\n"
     "%s\n"
     "El nombre de host debe resolverse a la dirección IP correcta de su servidor,\n"
     "excepto si utiliza traducción de direcciones de red (NAT).\n"
     "El instalador continuará la instalación sin comprobar el nombre de host,\n"
     "pero es posible que el producto no se instale correctamente.\n"},

    {"status_not_locked", "El Instalador de Productos Holvantis no se está ejecutando."},
    {"status_locked_by_another",
     "La operación de actualización ha sido bloqueada por otro proceso de actualización."},
    {"status_daemon_launched", "Se ha iniciado el daemon del Instalador de Productos Holvantis."},
    {"status_secret_lifetime", "El secreto es válido durante %s minutos."},
    {"status_not_shared", "El progreso de esta ejecución no se comparte: solo lo comunica un servidor de estado iniciado por esta ejecución, y --query-status responde que no está disponible."},
    {"status_unavailable", "El progreso de la instalación no está disponible: no se puede crear ni abrir el segmento de estado compartido (%s)."},
    {"status_busy", "Ya se está ejecutando otra instancia del Instalador de Productos Holvantis."},

    {"error_sys_stable", "No se han instalado todos los paquetes."},
    {"error_sys_unsure",
     "Aviso: No se han instalado todos los paquetes.\n"
     "Compruebe si los servicios de su sistema funcionan."},
    {"error_sys_broken", "¡Atención! Es posible que su software no funcione."},
    {"error_rep_again", "Intente instalar los paquetes de nuevo más tarde."},
    {"error_supp_none", "Resuelva este problema e intente instalar los paquetes de nuevo."},
    {"error_supp_maybe",
     "Resuelva este problema e intente instalar los paquetes de nuevo.\n"
     "Si no puede resolver el problema por su cuenta, póngase en contacto con el soporte técnico del producto."},
    {"error_supp_need", "Póngase en contacto con el soporte técnico del producto."},
    {"error_supp_contacts",
     "Puede ponerse en contacto con el soporte técnico de las siguientes formas:\n"
     "\n"},
    {"error_supp_contacts_form",
     "- Envíe una solicitud mediante el formulario en línea de\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- Envíe un mensaje de correo electrónico a\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- Llame al \n"
     "    %s\n"
     "\n"},

    {"wizard_current_settings", "Configuración actual:"},
    {"wizard_listed_only", "Escriba uno de los caracteres indicados."},
    {"wizard_no_item_num", "No hay ningún elemento con este número."},
    {"wizard_no_such_file", "El archivo o directorio indicado no existe."},
    {"wizard_invalid_input",
     "Para seleccionar o deseleccionar un elemento, escriba el número correspondiente.\n"
     "Para realizar una acción, escriba la letra correspondiente.\n"
     "Escriba un número o una letra: "},

    {"releases_reporter_no_updates",
     "No hay actualizaciones. Tiene las versiones más recientes de los componentes instalados"},
    {"releases_reporter_list_empty", "No hay versiones del producto adecuadas"},

    {"components_allready_installed",
     "Ya tiene instalada la última versión de los productos y todos los componentes\n"
     " seleccionados. La instalación no continuará."},
    {"kernel_in_install_list", "Se instalarán los siguientes paquetes del kernel del sistema:\n"},
    {"kernel_update_question",
     "Un nuevo kernel del sistema solo tiene efecto después de reiniciar el servidor.\n"
     "¿Desea instalar el nuevo kernel del sistema?"},
    {"system_native_pkg_managers_disabled",
     "Los gestores de paquetes propios del sistema (como yum y zypper) no se admiten\n"
     "para los productos que se están instalando.\n"},
    {"added_comps_by_deps",
     "Se instalarán los siguientes componentes porque los necesitan los componentes que ha seleccionado:"},
    {"new_build_avail", "Aviso: Hay una nueva compilación del producto disponible en el servidor."},
    {"major_updates_skipped",
     "Las actualizaciones disponibles no se han instalado porque son actualizaciones\n"
     "importantes, y la instalación de actualizaciones importantes en el modo no\n"
     "interactivo está desactivada por la opción --disable-major-updates.\n"},
    {"mirroring_mode_is_deprecated",
     "Nota: El modo de creación de mirrors está obsoleto y puede eliminarse en futuras\n"
     "versiones del Instalador de Productos Holvantis. Para saber cómo crear un mirror\n"
     "con la utilidad rsync, lea el artículo de la base de conocimientos en\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source",
     "Aviso: Se han detectado fuentes de CD/DVD en la lista de fuentes de APT.\n"
     "Esto puede hacer que el Instalador de Productos Holvantis se bloquee cuando APT intente instalar algo desde el CD/DVD."},

    {"hello_page_hdr", "¡Bienvenido al Asistente de Instalación y Actualización de Holvantis!"},
    {"hello_page_body1",
     "El software Tarvo(tm) simplifica la configuración y la gestión de servidores web\n"
     "basados en UNIX y Linux. Descubra la potencia de Tarvo(tm)."},
    {"hello_page_body2",
     "Para iniciar la instalación o la actualización, pulse N y después Enter.\n"
     "Para salir del instalador, pulse Q y después Enter."},
    {"hello_page_body3",
     "------ IMPORTANTE ------\n"
     "\n"
     "* Antes de instalar o actualizar cualquier producto de Holvantis, asegúrese de\n"
     "  hacer una copia de seguridad de sus datos.\n"
     "\n"
     "* Las instalaciones nuevas de uno o varios productos deben realizarse en un\n"
     "  servidor limpio, que solo tenga instalados el sistema operativo y su red.\n"
     "\n"
     "* Holvantis no acepta ninguna responsabilidad por la pérdida de datos o los daños\n"
     "  que se deriven de no seguir estas recomendaciones.\n"
     "\n"
     "* Al utilizar este asistente, acepta los términos y condiciones publicados en\n"
     "  http://www.holvantis.example/es/company/terms/\n"
     "  y el contrato de licencia de usuario final del panel."},
    {"hello_page_bottom",
     "N) Siguiente página;  Q) Cancelar instalación\n"
     "Seleccionar acción [N]: "},

    {"source_page_hdr", "Fuente de actualizaciones"},
    {"source_page_body",
     "Indique de dónde se toman los paquetes del producto y los paquetes del sistema, y\n"
     "el directorio en el que se guardan los paquetes descargados. Los paquetes pueden\n"
     "proceder de:\n"
     " - el servidor oficial de actualizaciones de Holvantis;\n"
     " - un medio local (un CD/DVD o un directorio con el archivo .inf3 de los productos);\n"
     " - otro sitio de la red, como un mirror del servidor de actualizaciones."},
    {"source_product_source", " Instalar los productos desde "},
    {"source_system_source", " Instalar los paquetes del sistema desde "},
    {"source_target_dir", " Guardar los archivos descargados en "},
    {"source_from_tarvo", "Servidor de Holvantis"},
    {"source_from_network", "Otro sitio de la red"},
    {"source_from_local", "Medio local"},
    {"source_page_bottom",
     "N) Siguiente página; P) Volver;  Q) Cancelar la instalación\n"
     "S) Cambiar la fuente; T) Cambiar el directorio de destino;\n"
     "Seleccione una acción y pulse ENTER [N]: "},
    {"source_select_source",
     "Indique la ubicación de los paquetes de distribución del producto:\n"
     "(1) Medio local, (2) Servidor oficial de actualizaciones de Holvantis, (3) Otro servidor: "},
    {"source_enter_path", "Indique una ruta absoluta al archivo .inf3"},
    {"source_enter_url",
     "Indique la URL del servidor (una cadena vacía significa el servidor oficial de actualizaciones)"},
    {"source_enter_target", "Indique el directorio donde guardar los archivos descargados"},

    {"proxy_page_hdr", "Configuración del proxy HTTP"},
    {"proxy_page_body",
     "Si se encuentra detrás de un firewall y utiliza un servidor proxy HTTP para acceder\n"
     "a Internet, indique el servidor proxy. Si el servidor proxy requiere autenticación,\n"
     "elija \"Utilizar autenticación\" e indique su nombre de usuario y su contraseña"},
    {"proxy_no_proxy", " No utilizar proxy"},
    {"proxy_page_bottom",
     "N) Siguiente página; P) Volver;  Q) Cancelar la instalación;\n"
     "S) Seleccionar el servidor proxy; A) Utilizar autenticación;\n"
     "Seleccione la acción deseada [N]: "},
    {"proxy_enter_host", "Indique el nombre de host del proxy (una cadena vacía significa sin proxy)"},
    {"proxy_enter_port", "Indique el puerto del proxy"},
    {"proxy_enter_username",
     "Indique el nombre de usuario (una cadena vacía significa sin autenticación)"},
    {"proxy_enter_password", "Indique la contraseña"},
    {"proxy_proxy_host", " Utilizar el proxy en host:port "},
    {"proxy_no_auth", " Sin autenticación en el proxy"},
    {"proxy_auth", " Autenticarse en el proxy como el usuario "},

    {"releases_page_hdr", "Versiones del producto"},
    {"releases_page_body",
     "Seleccione los productos que desea instalar o actualizar, y sus versiones:"},
    {"releases_page_bottom",
     "N) Ir a la página siguiente; P) Ir a la página anterior; Q) Cancelar la instalación\n"
     "Para seleccionar una versión, escriba el número correspondiente;\n"
     "Seleccione una acción [N]: "},
    {"releases_no_avail",
     "La instalación no continuará porque su sistema operativo\n"
     "\"%s\"\n"
     "no es compatible.\n"
     "\n"
     "La lista completa de sistemas operativos compatibles está disponible en\n"
     "http://www.holvantis.example/es/products/tarvo/reqs/."},
    {"releases_no_selected", "Debe seleccionar al menos una versión del producto."},
    {"releases_upgrade_request1", "Tiene instalada la versión del producto "},
    {"releases_upgrade_request2",
     " en el sistema.\n"
     "¿Desea actualizarla?"},

    {"insttypes_page_hdr", "Tipos de instalación"},
    {"insttypes_page_hdr1", "Seleccione el tipo de instalación para %s"},
    {"insttypes_page_body",
     "Un tipo de instalación es un conjunto predefinido de componentes del producto.\n"
     "Elija \"Full\" para instalar todos los componentes o \"Custom\" para seleccionar\n"
     "los componentes usted mismo."},
    {"insttypes_page_bottom",
     "N) Continuar la instalación con el tipo seleccionado; P) Ir a la página anterior; Q) Cancelar la instalación;\n"
     "L) Ver o cambiar los componentes marcados para la instalación;\n"
     "Para seleccionar un tipo de instalación o elegir otro producto, escriba el número correspondiente;\n"
     "Seleccione una acción [N]: "},

    {"ports_dont_touch",
     "Le recomendamos que utilice la instantánea de puertos que se incluye con esta\n"
     "versión del producto por los siguientes motivos: para esta instantánea hay\n"
     "paquetes binarios del sistema precompilados, lo que reduce el tiempo de\n"
     "instalación del producto; el producto se ha probado con esta instantánea y no\n"
     "garantizamos que funcione correctamente con otras instantáneas de puertos.\n"
     "\n"
     "¿Desea utilizar de todos modos los puertos instalados?"},

    {"components_page_hdr", "Lista de componentes principales"},
    {"components_page_hdr1", "Componentes del producto: "},
    {"components_page_body1",
     "Los siguientes productos están seleccionados para la instalación. Para ver o\n"
     "cambiar los componentes de un producto, escriba el número correspondiente."},
    {"components_page_body2", "Seleccione los componentes de %s que desea instalar:"},
    {"components_page_body3", "Seleccione los componentes de este grupo que desea instalar:"},
    {"components_page_num_selected", "%s de %s componentes seleccionados"},
    {"components_page_bottom_head_main",
     "N) Siguiente página; P) Volver;  Q) Cancelar la instalación;\n"
     "A) Seleccionar todo; D) Deseleccionar todo;\n"},
    {"components_page_bottom_head_group",
     "(A) Seleccionar todo, (D) Deseleccionar todo,\n"
     "(L) Volver a la lista de componentes principales, (Q) Cancelar la instalación\n"},
    {"components_page_bottom_toggle_components",
     "Para seleccionar o deseleccionar un componente, escriba el número correspondiente;\n"},
    {"components_page_bottom_toggle_groups",
     "Para seleccionar o deseleccionar un componente, o para abrir un grupo, escriba el número correspondiente;\n"},
    {"components_page_bottom_bottom_main",
     "Indique el número o carácter de la acción deseada [N]: "},
    {"components_page_bottom_bottom_group",
     "Indique el número o carácter de la acción deseada [L]: "},
    {"components_need_also", "El componente que ha seleccionado requiere los siguientes componentes:"},
    {"components_uncheck_also",
     "Los siguientes componentes seleccionados requieren el componente que ha deseleccionado:"},
    {"components_select_them", "¿Desea seleccionarlos?"},
    {"components_deselect_them", "¿Desea deseleccionarlos?"},
    {"components_atleast_one", "Debe seleccionar al menos un componente."},
    {"need_also_message",
     "Los componentes seleccionados también requieren los siguientes componentes, que también se instalarán: "},

    {"options_page_hdr", "Descripción de los Parámetros de los Componentes"},
    {"options_page_body1",
     " componentes seleccionados para la instalación requieren que indique determinados parámetros.\n"},
    {"options_page_body2",
     "Aún no se han definido los parámetros de %s componentes.\n"
     "\n"},
    {"options_page_body3", "Ninguno de estos componentes tiene todavía sus parámetros definidos.\n"},
    {"options_page_body4", "Todos los parámetros necesarios de estos componentes ya están definidos.\n"},
    {"options_page_body5",
     "\n"
     "Componente '%s': se han definido todos los parámetros necesarios.\n"
     "\n"
     "R) Volver a definir los valores que acabo de indicar; N) Continuar\n"
     "Seleccione una acción [N]: "},
    {"options_page_body7", "Indique un número para seleccionar un elemento [%s]: "},
    {"options_page_bottom",
     "N) Empezar a indicar los parámetros;\n"
     "L) Volver a la lista de componentes principales; Q) Cancelar la instalación\n"
     "Seleccione una acción [N]: "},
    {"options_page_bottom2",
     "N) Empezar a indicar los parámetros de todos los componentes;\n"
     "U) Indicar solo los parámetros no definidos;\n"
     "L) Volver a la lista de componentes principales; Q) Cancelar la instalación\n"
     "Seleccione una acción [N]: "},
    {"options_page_bottom3",
     "R) Volver a definir los parámetros de todos los componentes;\n"
     "N) Omitir la especificación de parámetros;\n"
     "L) Volver a la lista de componentes principales; Q) Cancelar la instalación\n"
     "Seleccione una acción [N]: "},

    {"packages_page_hdr", "Paquetes que se instalarán"},
    {"packages_page_body1", "Hay "},
    {"packages_page_body2",
     " paquetes necesarios para el correcto funcionamiento del producto que\n"
     "no se han encontrado en su sistema.\n"},
    {"packages_page_body3", "Hay "},
    {"packages_page_body4",
     " paquetes que deben actualizarse para poder instalar\n"
     "el producto.\n"},
    {"packages_page_body5", "Hay "},
    {"packages_page_body6",
     " paquetes que se eliminarán porque los paquetes que se instalan\n"
     "los sustituyen.\n"},
    {"packages_install_kernel",
     "Aviso: Se instalará un nuevo kernel del sistema. Después habrá que reiniciar el\n"
     "servidor para que el nuevo kernel tenga efecto."},
    {"packages_page_bottom",
     "N) Empezar a instalar los paquetes; S) Mostrar la lista de paquetes;\n"
     "L) Volver a la lista de componentes principales; Q) Cancelar la instalación\n"
     "Seleccione una acción [N]: "},
    {"packages_no_reqpackages",
     "No se necesitan paquetes adicionales para instalar los componentes seleccionados."},

    {"diskspace_page_hdr", "Comprobación del espacio en disco"},
    {"diskspace_page_bottom",
     "N) Siguiente página; P) Volver;  Q) Cancelar la instalación\n"
     "Seleccione una acción [N]: "},

    {"install_start", "Iniciando la instalación de los paquetes"},
    {"install_remove", "Eliminando el paquete "},
    {"install_install_package", "Instalando el paquete "},
    {"install_install_port", "Instalando el puerto "},
    {"install_upgrade_port", "Actualizando el puerto "},
    {"install_ok", "Los paquetes se han instalado correctamente."},
    {"install_error", "Se han producido algunos errores durante la instalación."},
    {"install_again",
     "Nota: Se ha publicado una nueva compilación del producto mientras el Instalador de Productos Holvantis instalaba los paquetes.\n"
     "¿Desea instalarla?"},
    {"checking_comps_status", "Detectando los componentes instalados del producto."},
    {"checking_deps", "Comprobando si las dependencias de los paquetes están resueltas."},
    {"installling_pkgs", "Instalando paquetes"},
    {"searching_need_pkgs", "Determinando los paquetes que deben instalarse."},
    {"installing_pkglist", "Instalando los siguientes paquetes:"},
    {"read_dir_pkglist", "Leyendo una lista de paquetes del directorio "},
    {"read_dir_pkginfo", "Leyendo la información de los paquetes del directorio %s..."},

    {"freebsd_configurator_remove_packages", "Eliminando del sistema los paquetes innecesarios."},
    {"prep_ports", "Preparando los puertos para la instalación del producto:"},
    {"install_portupgrade", "Instalando la utilidad portupgrade..."},
    {"deploying_sysports", "Desplegando el archivo de puertos de FreeBSD..."},
    {"deploying_prodports", "Desplegando los puertos del producto..."},
    {"install_cvsup", "Instalando la utilidad cvsup..."},
    {"updating_ports", "Actualizando los puertos con la utilidad cvsup..."},
    {"downloading_ports_index", "Intentando descargar el índice de puertos..."},
    {"err_downl_ports_index", "Aviso: Error al descargar el índice de puertos."},
    {"no_ports_index", "No se ha encontrado el índice de puertos en el sistema."},
    {"gen_ports_index",
     "Creando un archivo de índice de puertos. Esta operación puede tardar hasta una hora."},
    {"err_set_port_options", "Aviso: Error al definir las opciones del puerto "},
    {"err_read_port_options", "Aviso: Error al leer las opciones predeterminadas del puerto "},
    {"indexing_prod_ports", "Añadiendo las descripciones de los puertos del producto al índice de puertos..."},
    {"updating_ports_binindex", "Actualizando el índice binario de puertos."},
    {"err_update_ports_binindex", "Aviso: No se puede actualizar el índice binario."},
    {"updating_pkg_dbase", "Actualizando la base de datos de paquetes con la utilidad pkgdb..."},
    {"err_update_pkg_dbase", "Aviso: Error al actualizar la base de datos de paquetes."},
    {"err_update_binindex", "Aviso: No se puede actualizar el índice binario."},
    {"err_port_mtime", "Error al obtener la fecha de creación del puerto de "},

    {"zbagent_using", "Se ha detectado Holvantis Containers. Intentando conectar con ZBAgent..."},
    {"err_zbagent_connect_rsn", "¡Aviso! Error al conectar con ZBAgent: "},
    {"err_zbagent_connect", "Aviso: Error al conectar con ZBAgent."},
    {"zbagent_ready", "Se ha conectado correctamente con ZBAgent."},
    {"no_base_kx", "Aviso: No se ha encontrado en el nodo ninguna plantilla KX para el componente base."},
    {"std_tmpl_detected",
     "Aviso: No se puede instalar el producto con plantillas KX porque se han encontrado plantillas estándar dentro del Container."},
    {"installing_using_kx", "Instalando el componente seleccionado con plantillas KX."},
    {"zbagent_succeed", "ZBAgent ha instalado los paquetes correctamente."},
    {"err_zbagent_resp", "Aviso: Se ha recibido una respuesta incorrecta de ZBAgent."},
    {"reading_node_kxlist", "Leyendo una lista de plantillas KX disponibles en el nodo..."},
    {"err_read_node_kxlist", "Aviso: No se puede leer una lista de plantillas del nodo."},
    {"reading_vps_kxlist", "Leyendo una lista de plantillas instaladas en el Container."},
    {"kxlist_to_upgrade", "Se actualizarán las siguientes plantillas del Container:"},
    {"kxlist_to_install", "Se instalarán las siguientes plantillas en el Container:"},
    {"zbagent_new_packages", "Se instalarán los siguientes paquetes nuevos en el Container:"},

    {"err_stat_file", "No se pudo obtener información sobre el archivo %s: %s"},
    {"err_get_free_space", "¡Aviso! No se puede determinar el espacio libre en disco: "},
    {"err_send_mail", "Aviso: Error al enviar el informe de instalación por correo electrónico."},
    {"err_rm_tmpdir", "¡Aviso! Error al eliminar el directorio temporal "},
    {"err_read_prodsinfo", "Error al leer la información del producto del archivo "},
    {"err_set_proxyvar", "Aviso: Error al definir la variable de entorno http_proxy."},
    {"err_no_packages", "No ha indicado qué paquetes deben instalarse."},
    {"err_apt_reference",
     "Aviso: El archivo de configuración del Instalador de Productos Holvantis contiene una\n"
     "referencia incorrecta a un repositorio de paquetes APT. Por tanto, este repositorio no se replicará."},
    {"err_rc_param",
     "¡Aviso! Hay un parámetro desconocido en el archivo de configuración rc del Instalador de Productos Holvantis:\n"},
    {"err_chk_md5", "Error al calcular una suma de comprobación del archivo "},
    {"err_no_pagers", "Aviso: No se ha encontrado ni la utilidad 'less' ni la utilidad 'more'."},

    {"err_dep_from_pkg_unresolved",
     "%s: No se han encontrado soluciones adecuadas\n"
     "para la dependencia \"%s\".\n"},
    {"err_pkg_downgrade",
     "No se ha podido degradar el paquete '%s' a la versión %s:\n"
     "  tiene instalada la versión %s."},
    {"err_pkg_clash", "Los paquetes \"%s\" y \"%s\" no pueden instalarse a la vez"},
    {"err_pkg_fileconfl", "debido al conflicto con el archivo \"%s\""},
    {"err_pkg_depconfl", "porque \"%s\" entra en conflicto con \"%s\"."},
    {"pkg_select_reason", "Se ha elegido el paquete \"%s\" debido a las siguientes dependencias:"},
    {"pkg_select_depend", "    \"%s\" de \"%s\""},
    {"deps_report_head", "Lo siguiente podría haber causado el error de la instalación:"},
    {"deps_long_report",
     "También se han encontrado otros problemas. Para ver los detalles,\n"
     "consulte el archivo de registro: %s.\n"},

    {"user_canceled", "Interrumpido por el usuario"},
    {"not_canceled_yet",
     "No se puede detener el proceso en segundo plano. La tarea está en curso."},
    {"goto_webinterface_url",
     "\n"
     "La interfaz web se ha iniciado.\n"
     "  Visite %s en su navegador.\n"
     "\n"},
    {"webinterface_exit_by_timeout",
     " El Instalador de Productos Holvantis se ha cerrado debido a un largo periodo de inactividad."},

    {"param_value_rejected", "Aviso: Se ha rechazado el valor indicado para el parámetro %s. %s"},
    {"warn_duplicate_component",
     "Aviso: El producto %s tiene más de un componente llamado '%s'; solo se utiliza el primero."},
    {"warn_set_option_undeclared",
     "Aviso: Ningún componente del producto %s declara el parámetro %s indicado con --set-option; se omite el valor."},
    {"warn_file_not_read", "Aviso: el archivo %s no se lee: %s."},
    {"file_not_regular", "no es un archivo normal"},
    {"file_owned_by_other", "pertenece a otro usuario"},
    {"file_writable_by_others", "su grupo u otros usuarios pueden modificarlo"},
    {"err_settings_unreadable", "%s no se puede leer y se deja sin cambios: %s"},
    {"warn_param_file_replaced",
     "Aviso: %s ya no es el archivo de parámetros que escribió esta ejecución; se deja en su "
     "lugar"},
    {"warn_log_file_write",
     "Aviso: no se puede escribir en el archivo de registro %s: %s. "
     "El registro de esta ejecución está incompleto."},

    {"warn_deprecated_option", "Aviso: '%s' está obsoleto y no tiene ningún efecto.\n"},
};

}  // namespace

// The one name here meant for use from other source files; the array itself has internal linkage
// through the unnamed namespace, so another language's source can also call its array "entries"
// without a clash. A const object at namespace scope is internal by default in C++, so this
// definition is visible to the linker only if an extern declaration of the same name comes before
// it; keep the include and the spelling of the name in step with that declaration. The array has
// static storage duration, so its entries and their string literals stay valid for the whole run.
// Pass the array itself, not a pointer to it, because a pointer would lose the entry count.
const MessageTable es_ES_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
