/*
 * Holds the terminal's interface texts in French, Arabic, English and Spanish and looks them up by
 * key, and picks counted texts by each language's plural rule. The fixed tables kRows and
 * kPluralRows have one row per key. kLanguages ties each language code to its column in both
 * tables and to its plural function, and its index is what every lookup uses. On first use,
 * textsOf turns each column into a key-to-text hash that AppStrings values then hold. Lookups fall
 * back from a value's own texts to French and then to the key itself, so a missing text shows its
 * key instead of failing.
 */
#include "i18n/app_strings.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// One message in every language: the key that callers pass to t(), then one text per language;
// Language::column selects which of the four text members a language reads.
struct Row
{
    // Must be unique: buildTexts inserts rows in order, so a repeated key would keep only the last
    // row's text while keys() would list it twice.
    const char16_t *key;
    // French text, which is also the fallback of t() for every language and the side that
    // fromFrench() searches.
    const char16_t *fr;
    // Arabic text; values in this language are the only ones for which isRtl() answers true.
    const char16_t *ar;
    const char16_t *en;
    const char16_t *es;
};

// One row per message key, in key order; every language has a text in every row.
// Kept out of clang-format: one text per line, in the order of the columns.
// clang-format off
constexpr Row kRows[] = {
    {u"appTitle",
     u"Serveur",
     u"النادل",
     u"Waiter",
     u"Camarero"},
    {u"ticketNumbering",
     u"Numérotation des tickets",
     u"ترقيم التذاكر",
     u"Ticket numbering",
     u"Numeración de tickets"},
    {u"ticketNumberingServer",
     u"Serveur (CMD-0001)",
     u"الخادم (CMD-0001)",
     u"Server (CMD-0001)",
     u"Servidor (CMD-0001)"},
    {u"ticketNumberingLocal",
     u"Locale (téléphone)",
     u"محلي (الهاتف)",
     u"Local (phone)",
     u"Local (teléfono)"},
    {u"ticketNumberingHint",
     u"Réglage partagé avec la caisse. En mode serveur, un ticket créé hors ligne garde provisoirement son numéro local.",
     u"إعداد مشترك مع نقطة البيع. في وضع الخادم، تحتفظ التذكرة التي أُنشئت دون اتصال برقمها المحلي مؤقتًا.",
     u"Setting shared with the POS. In server mode, an order created offline temporarily keeps its local number.",
     u"Ajuste compartido con la caja. En modo servidor, un ticket creado sin conexión conserva provisionalmente su número local."},
    {u"ticketNumberingNeedsNetwork",
     u"Connexion requise : ce réglage est partagé par tous les terminaux.",
     u"يلزم الاتصال بالشبكة: هذا الإعداد مشترك بين جميع الأجهزة.",
     u"Connection required: this setting is shared by every terminal.",
     u"Se requiere conexión: este ajuste lo comparten todos los terminales."},
    {u"pairingTitle",
     u"Associer ce téléphone",
     u"ربط هذا الهاتف",
     u"Pair this phone",
     u"Vincular este teléfono"},
    {u"pairingInstruction",
     u"Dans l’espace client : Serveurs → Terminaux → Connecter, puis saisissez ce code.",
     u"في فضاء العميل: النُّدُل ← الأجهزة ← ربط، ثم أدخل هذا الرمز.",
     u"In the client area: Waiters → Terminals → Connect, then enter this code.",
     u"En el área de cliente: Camareros → Terminales → Conectar, y después introduzca este código."},
    {u"pairingCode",
     u"Code d’association",
     u"رمز الربط",
     u"Pairing code",
     u"Código de vinculación"},
    {u"pairingWaiting",
     u"En attente de connexion…",
     u"في انتظار الاتصال…",
     u"Waiting for connection…",
     u"Esperando la conexión…"},
    {u"pairingRetry",
     u"Réessayer",
     u"إعادة المحاولة",
     u"Retry",
     u"Reintentar"},
    {u"loginTitle",
     u"Connexion serveur",
     u"تسجيل دخول النادل",
     u"Waiter login",
     u"Acceso de camarero"},
    {u"pin",
     u"Code PIN",
     u"رمز PIN",
     u"PIN code",
     u"Código PIN"},
    {u"email",
     u"E-mail",
     u"البريد الإلكتروني",
     u"E-mail",
     u"Correo electrónico"},
    {u"password",
     u"Mot de passe",
     u"كلمة المرور",
     u"Password",
     u"Contraseña"},
    {u"signIn",
     u"Se connecter",
     u"تسجيل الدخول",
     u"Sign in",
     u"Iniciar sesión"},
    {u"loginWithPin",
     u"PIN",
     u"PIN",
     u"PIN",
     u"PIN"},
    {u"loginWithEmail",
     u"E-mail",
     u"البريد الإلكتروني",
     u"E-mail",
     u"Correo electrónico"},
    {u"invalidLogin",
     u"Identifiants incorrects.",
     u"بيانات الدخول غير صحيحة.",
     u"Invalid credentials.",
     u"Credenciales incorrectas."},
    {u"tables",
     u"Tables",
     u"الطاولات",
     u"Tables",
     u"Mesas"},
    {u"orders",
     u"Commandes",
     u"الطلبات",
     u"Orders",
     u"Pedidos"},
    {u"profile",
     u"Profil",
     u"الملف الشخصي",
     u"Profile",
     u"Perfil"},
    {u"takeAway",
     u"À emporter",
     u"للأخذ",
     u"Take-away",
     u"Para llevar"},
    {u"free",
     u"Libre",
     u"شاغرة",
     u"Free",
     u"Libre"},
    {u"occupied",
     u"Occupée",
     u"مشغولة",
     u"Occupied",
     u"Ocupada"},
    {u"noTables",
     u"Aucune table.",
     u"لا توجد طاولات.",
     u"No tables.",
     u"No hay mesas."},
    {u"searchTable",
     u"Rechercher une table…",
     u"البحث عن طاولة…",
     u"Search a table…",
     u"Buscar una mesa…"},
    {u"searchItem",
     u"Rechercher un produit…",
     u"البحث عن منتج…",
     u"Search an item…",
     u"Buscar un producto…"},
    {u"all",
     u"Tout",
     u"الكل",
     u"All",
     u"Todo"},
    {u"cart",
     u"Panier",
     u"السلة",
     u"Cart",
     u"Carrito"},
    {u"noItems",
     u"Panier vide.",
     u"السلة فارغة.",
     u"Cart is empty.",
     u"Carrito vacío."},
    {u"total",
     u"Total",
     u"المجموع",
     u"Total",
     u"Total"},
    {u"note",
     u"Note pour la cuisine",
     u"ملاحظة للمطبخ",
     u"Kitchen note",
     u"Nota para la cocina"},
    {u"add",
     u"Ajouter",
     u"إضافة",
     u"Add",
     u"Añadir"},
    {u"cancel",
     u"Annuler",
     u"إلغاء",
     u"Cancel",
     u"Cancelar"},
    {u"options",
     u"Options",
     u"الخيارات",
     u"Options",
     u"Opciones"},
    {u"leaveOrder",
     u"Quitter la commande ?",
     u"هل تريد الخروج من الطلب؟",
     u"Leave the order?",
     u"¿Salir del pedido?"},
    {u"cartLost",
     u"Le panier sera perdu.",
     u"ستُفقد محتويات السلة.",
     u"The cart will be lost.",
     u"Se perderá el carrito."},
    {u"discardCart",
     u"Jeter le panier",
     u"حذف السلة",
     u"Discard cart",
     u"Descartar el carrito"},
    {u"orderSent",
     u"Commande envoyée en cuisine.",
     u"تم إرسال الطلب إلى المطبخ.",
     u"Order sent to the kitchen.",
     u"Pedido enviado a cocina."},
    {u"orderError",
     u"La commande n’a pas pu être envoyée.",
     u"تعذّر إرسال الطلب.",
     u"The order could not be sent.",
     u"No se pudo enviar el pedido."},
    {u"noOrders",
     u"Aucune commande en cours.",
     u"لا توجد طلبات جارية.",
     u"No open order.",
     u"No hay pedidos en curso."},
    {u"myOrders",
     u"Mes commandes",
     u"طلباتي",
     u"My orders",
     u"Mis pedidos"},
    {u"allOrders",
     u"Toutes",
     u"الكل",
     u"All",
     u"Todos"},
    {u"refresh",
     u"Actualiser",
     u"تحديث",
     u"Refresh",
     u"Actualizar"},
    {u"offline",
     u"Hors ligne",
     u"غير متصل",
     u"Offline",
     u"Sin conexión"},
    {u"online",
     u"En ligne",
     u"متصل",
     u"Online",
     u"En línea"},
    {u"logout",
     u"Déconnexion",
     u"تسجيل الخروج",
     u"Log out",
     u"Cerrar sesión"},
    {u"language",
     u"Langue",
     u"اللغة",
     u"Language",
     u"Idioma"},
    {u"showProductImages",
     u"Photos des produits",
     u"صور المنتجات",
     u"Product photos",
     u"Fotos de los productos"},
    {u"startWithWindows",
     u"Démarrer avec Windows",
     u"التشغيل مع Windows",
     u"Start with Windows",
     u"Iniciar con Windows"},
    {u"startWithWindowsHint",
     u"Ouvre l’application à l’ouverture de session.",
     u"يفتح التطبيق عند بدء الجلسة.",
     u"Opens the application when the session starts.",
     u"Abre la aplicación al iniciar la sesión."},
    {u"retry",
     u"Réessayer",
     u"إعادة المحاولة",
     u"Retry",
     u"Reintentar"},
    {u"orderDetails",
     u"Détail de la commande",
     u"تفاصيل الطلب",
     u"Order details",
     u"Detalle del pedido"},
    {u"waiter",
     u"Serveur",
     u"النادل",
     u"Waiter",
     u"Camarero"},
    {u"roleWaiter",
     u"Serveur",
     u"نادل",
     u"Waiter",
     u"Camarero"},
    {u"roleManager",
     u"Gérant",
     u"مدير",
     u"Manager",
     u"Gerente"},
    {u"roleCashier",
     u"Caissier",
     u"أمين الصندوق",
     u"Cashier",
     u"Cajero"},
    {u"clearCart",
     u"Vider le panier",
     u"إفراغ السلة",
     u"Clear cart",
     u"Vaciar el carrito"},
    {u"confirmLeave",
     u"Quitter et perdre le panier ?",
     u"هل تريد الخروج وفقدان محتويات السلة؟",
     u"Leave and lose the cart?",
     u"¿Salir y perder el carrito?"},
    {u"emptyCart",
     u"Ajoutez des produits avant d’envoyer.",
     u"أضف منتجات قبل الإرسال.",
     u"Add items before sending.",
     u"Añada productos antes de enviar."},
    {u"changeServer",
     u"Changer d’appareil",
     u"تغيير الجهاز",
     u"Change device",
     u"Cambiar de dispositivo"},
    {u"tableOrderHint",
     u"Commande sur place",
     u"طلب داخل المطعم",
     u"Dine-in order",
     u"Pedido en sala"},
    {u"takeAwayHint",
     u"Commande à emporter",
     u"طلب للأخذ",
     u"Take-away order",
     u"Pedido para llevar"},
    {u"noTableHint",
     u"Commande sur place sans numéro de table",
     u"طلب داخل المطعم دون رقم طاولة",
     u"Dine-in order without a table number",
     u"Pedido en sala sin número de mesa"},
    {u"sessionClosed",
     u"Session fermée. Reconnectez-vous.",
     u"انتهت الجلسة. أعد تسجيل الدخول.",
     u"Session closed. Sign in again.",
     u"Sesión cerrada. Vuelva a conectarse."},
    {u"storageError",
     u"Les données de ce poste n’ont pas pu être lues ou enregistrées.",
     u"تعذّرت قراءة بيانات هذا الجهاز أو حفظها.",
     u"The data of this terminal could not be read or saved.",
     u"No se pudieron leer ni guardar los datos de este puesto."},
    {u"closeSession",
     u"Fermer ma session",
     u"إغلاق جلستي",
     u"Close my session",
     u"Cerrar mi sesión"},
    {u"confirmCloseSession",
     u"Fermer votre session de travail ? Vous devrez vous reconnecter.",
     u"هل تريد إغلاق جلسة عملك؟ سيتعيّن عليك تسجيل الدخول من جديد.",
     u"Close your work session? You will have to sign in again.",
     u"¿Cerrar su sesión de trabajo? Tendrá que volver a conectarse."},
    {u"waiterFilter",
     u"Filtrer par serveur",
     u"تصفية حسب النادل",
     u"Filter by waiter",
     u"Filtrar por camarero"},
    {u"allWaiters",
     u"Tous les serveurs",
     u"جميع النُّدُل",
     u"All waiters",
     u"Todos los camareros"},
    {u"coupon",
     u"Récapitulatif",
     u"الملخص",
     u"Summary",
     u"Resumen"},
    {u"noProducts",
     u"Aucun produit.",
     u"لا توجد منتجات.",
     u"No product.",
     u"No hay productos."},
    {u"send",
     u"Envoyer",
     u"إرسال",
     u"Send",
     u"Enviar"},
    {u"labelPrinter",
     u"Imprimante d’étiquettes",
     u"طابعة الملصقات",
     u"Label printer",
     u"Impresora de etiquetas"},
    {u"labelPrintMode",
     u"Mode d’impression des étiquettes",
     u"وضع طباعة الملصقات",
     u"Label printing mode",
     u"Modo de impresión de etiquetas"},
    {u"labelAgentMode",
     u"Agent d’impression",
     u"وكيل الطباعة",
     u"Print agent",
     u"Agente de impresión"},
    {u"labelLocalMode",
     u"Local (téléphone)",
     u"محلي (الهاتف)",
     u"Local (phone)",
     u"Local (teléfono)"},
    {u"labelAgentHint",
     u"Le serveur envoie les étiquettes aux imprimantes configurées dans l’espace client.",
     u"يرسل الخادم الملصقات إلى الطابعات المُعدّة في فضاء العميل.",
     u"The server sends labels to the printers configured in the client area.",
     u"El servidor envía las etiquetas a las impresoras configuradas en el área de cliente."},
    {u"labelLocalHint",
     u"Le téléphone imprime directement sur l’imprimante réseau (même Wi-Fi).",
     u"يطبع الهاتف مباشرةً على طابعة الشبكة (على شبكة Wi-Fi نفسها).",
     u"The phone prints directly to the network printer (same Wi-Fi).",
     u"El teléfono imprime directamente en la impresora de red (misma red Wi-Fi)."},
    {u"labelPrinterHost",
     u"Adresse de l’imprimante",
     u"عنوان الطابعة",
     u"Printer address",
     u"Dirección de la impresora"},
    {u"labelPrinterPort",
     u"Port",
     u"المنفذ",
     u"Port",
     u"Puerto"},
    {u"labelPrinterWidth",
     u"Largeur (points)",
     u"العرض (بالنقاط)",
     u"Width (dots)",
     u"Ancho (puntos)"},
    {u"printLanguage",
     u"Langue d’impression",
     u"لغة الطباعة",
     u"Printing language",
     u"Idioma de impresión"},
    {u"printLabels",
     u"Imprimer les étiquettes",
     u"طباعة الملصقات",
     u"Print labels",
     u"Imprimir las etiquetas"},
    {u"labelsSent",
     u"Étiquettes envoyées.",
     u"تم إرسال الملصقات.",
     u"Labels sent.",
     u"Etiquetas enviadas."},
    {u"labelsError",
     u"Impossible d’imprimer les étiquettes.",
     u"تعذّرت طباعة الملصقات.",
     u"Could not print labels.",
     u"No se pudieron imprimir las etiquetas."},
    {u"save",
     u"Enregistrer",
     u"حفظ",
     u"Save",
     u"Guardar"},
    {u"permissionsMissing",
     u"Vous n’avez pas les droits nécessaires.",
     u"ليست لديك الصلاحيات اللازمة.",
     u"You do not have the required permissions.",
     u"No tiene los permisos necesarios."},
    {u"checkout",
     u"Encaisser",
     u"تحصيل",
     u"Checkout",
     u"Cobrar"},
    {u"paymentMethod",
     u"Moyen de paiement",
     u"طريقة الدفع",
     u"Payment method",
     u"Método de pago"},
    {u"paymentCash",
     u"Espèces",
     u"نقدًا",
     u"Cash",
     u"Efectivo"},
    {u"paymentCard",
     u"Carte",
     u"بطاقة",
     u"Card",
     u"Tarjeta"},
    {u"amountReceived",
     u"Montant reçu",
     u"المبلغ المستلَم",
     u"Amount received",
     u"Importe recibido"},
    {u"change",
     u"Rendu",
     u"الباقي",
     u"Change",
     u"Cambio"},
    {u"exactAmount",
     u"Montant exact",
     u"المبلغ المضبوط",
     u"Exact amount",
     u"Importe exacto"},
    {u"confirmPayment",
     u"Valider l’encaissement",
     u"تأكيد التحصيل",
     u"Confirm payment",
     u"Confirmar el cobro"},
    {u"paymentDone",
     u"Commande encaissée.",
     u"تم تحصيل الطلب.",
     u"Order paid.",
     u"Pedido cobrado."},
    {u"paymentError",
     u"L’encaissement n’a pas abouti.",
     u"تعذّر إتمام التحصيل.",
     u"Payment failed.",
     u"El cobro no se ha completado."},
    {u"paid",
     u"Encaissée",
     u"مدفوع",
     u"Paid",
     u"Cobrado"},
    {u"unpaid",
     u"Non encaissée",
     u"غير مدفوع",
     u"Unpaid",
     u"No cobrado"},
    {u"toCollect",
     u"à encaisser",
     u"للتحصيل",
     u"to collect",
     u"por cobrar"},
    {u"payLater",
     u"Plus tard",
     u"لاحقًا",
     u"Later",
     u"Más tarde"},
    {u"insufficientAmount",
     u"Montant insuffisant.",
     u"المبلغ غير كافٍ.",
     u"Insufficient amount.",
     u"Importe insuficiente."},
    {u"noPaymentMethods",
     u"Aucun moyen de paiement disponible.",
     u"لا توجد أي طريقة دفع متاحة.",
     u"No payment method available.",
     u"No hay ningún método de pago disponible."},
    {u"noPrinterDetected",
     u"Aucune imprimante détectée.",
     u"لم يُعثر على أي طابعة.",
     u"No printer detected.",
     u"No se ha detectado ninguna impresora."},
    {u"networkPrinters",
     u"Imprimantes réseau",
     u"طابعات الشبكة",
     u"Network printers",
     u"Impresoras de red"},
    {u"noBluetoothPrinter",
     u"Aucune imprimante Bluetooth appairée.",
     u"لا توجد طابعة Bluetooth مقترنة.",
     u"No paired Bluetooth printer.",
     u"No hay ninguna impresora Bluetooth vinculada."},
    {u"usbSearchFailed",
     u"Recherche USB impossible.",
     u"تعذّر البحث عبر USB.",
     u"USB search failed.",
     u"No se pudo realizar la búsqueda USB."},
    {u"serverPrintersImported",
     u"Imprimantes serveur importées.",
     u"تم استيراد طابعات الخادم.",
     u"Server printers imported.",
     u"Impresoras del servidor importadas."},
    {u"noImportedPrinter",
     u"Aucune imprimante importée.",
     u"لا توجد أي طابعة مستوردة.",
     u"No imported printer.",
     u"No hay ninguna impresora importada."},
    {u"directServer",
     u"Direct serveur",
     u"مباشرة من الخادم",
     u"Direct server",
     u"Directo desde el servidor"},
    {u"viaAgent",
     u"Via agent",
     u"عبر الوكيل",
     u"Via agent",
     u"Vía agente"},
    {u"automaticServer",
     u"Automatique (serveur)",
     u"تلقائي (الخادم)",
     u"Automatic (server)",
     u"Automático (servidor)"},
    {u"testAllPrinters",
     u"Tester toutes les imprimantes",
     u"اختبار جميع الطابعات",
     u"Test all printers",
     u"Probar todas las impresoras"},
    {u"defaultPrinter",
     u"Imprimante par défaut",
     u"الطابعة الافتراضية",
     u"Default printer",
     u"Impresora predeterminada"},
    {u"importLabel",
     u"Importer",
     u"استيراد",
     u"Import",
     u"Importar"},
    {u"noPreparationPrinter",
     u"Aucune imprimante de préparation configurée.",
     u"لم يتم إعداد أي طابعة تحضير.",
     u"No preparation printer configured.",
     u"No hay ninguna impresora de preparación configurada."},
    {u"preparationTicketsQueued",
     u"Tickets de préparation en file d’impression.",
     u"أُضيفت تذاكر التحضير إلى قائمة انتظار الطباعة.",
     u"Preparation tickets queued for printing.",
     u"Tickets de preparación en la cola de impresión."},
    {u"chooseTableNumber",
     u"Choisissez le numéro posé sur la table du client.",
     u"اختر الرقم الموضوع على طاولة العميل.",
     u"Choose the number placed on the customer table.",
     u"Elija el número colocado en la mesa del cliente."},
    {u"kioskOrderConfirmed",
     u"Commande borne confirmée.",
     u"تم تأكيد طلب الكشك.",
     u"Kiosk order confirmed.",
     u"Pedido del quiosco confirmado."},
    {u"kioskHeader",
     u"Commandes borne · %1 à confirmer",
     u"طلبات الكشك · %1 بانتظار التأكيد",
     u"Kiosk orders · %1 to confirm",
     u"Pedidos del quiosco · %1 por confirmar"},
    {u"kioskBadge",
     u"BORNE",
     u"كشك",
     u"KIOSK",
     u"QUIOSCO"},
    {u"kioskBadgeNumber",
     u"BORNE #%1",
     u"كشك #%1",
     u"KIOSK #%1",
     u"QUIOSCO #%1"},
    {u"kioskToConfirm",
     u"À CONFIRMER",
     u"بانتظار التأكيد",
     u"TO CONFIRM",
     u"POR CONFIRMAR"},
    {u"printQueueLabel",
     u"File d’impression",
     u"قائمة انتظار الطباعة",
     u"Print queue",
     u"Cola de impresión"},
    {u"printQueueSubtitle",
     u"Tickets en attente, erreurs et relance",
     u"التذاكر المعلقة والأخطاء وإعادة المحاولة",
     u"Pending tickets, errors and retry",
     u"Tickets pendientes, errores y reintento"},
    {u"clearPrintQueue",
     u"Vider la file d’impression",
     u"إفراغ قائمة انتظار الطباعة",
     u"Clear the print queue",
     u"Vaciar la cola de impresión"},
    {u"clearLabel",
     u"Vider",
     u"إفراغ",
     u"Clear",
     u"Vaciar"},
    {u"relaunch",
     u"Relancer",
     u"إعادة محاولة الكل",
     u"Retry all",
     u"Reintentar todo"},
    {u"noPendingTicket",
     u"Aucun ticket en attente.",
     u"لا توجد تذاكر معلقة.",
     u"No pending ticket.",
     u"No hay tickets pendientes."},
    {u"network",
     u"Réseau",
     u"الشبكة",
     u"Network",
     u"Red"},
    {u"testSentTo",
     u"Test envoyé à",
     u"تم إرسال الاختبار إلى",
     u"Test sent to",
     u"Prueba enviada a"},
    {u"deleteLabel",
     u"Supprimer",
     u"حذف",
     u"Delete",
     u"Eliminar"},
    {u"attemptsLabel",
     u"Tentatives",
     u"المحاولات",
     u"Attempts",
     u"Intentos"},
    {u"queuePausedLabel",
     u"File en pause : les nouveaux tickets restent en attente.",
     u"قائمة الانتظار متوقفة مؤقتًا: تبقى التذاكر الجديدة معلقة.",
     u"Queue paused: new tickets stay pending.",
     u"Cola en pausa: los nuevos tickets quedan pendientes."},
    {u"statusPending",
     u"En attente",
     u"معلقة",
     u"Pending",
     u"Pendiente"},
    {u"statusPrinting",
     u"En cours",
     u"قيد الطباعة",
     u"Printing",
     u"En curso"},
    {u"statusFailed",
     u"En échec",
     u"فشلت",
     u"Failed",
     u"Con error"},
    {u"paymentAlreadySent",
     u"Cette commande a déjà été envoyée au serveur : encaissez-la depuis la liste des commandes.",
     u"أُرسل هذا الطلب إلى الخادم بالفعل: حصّله من قائمة الطلبات.",
     u"This order has already been sent to the server: take its payment from the order list.",
     u"Este pedido ya se envió al servidor: cóbrelo desde la lista de pedidos."},
    {u"noReceiptPrinter",
     u"Aucune imprimante de ticket de caisse configurée.",
     u"لم يتم إعداد أي طابعة لتذاكر الصندوق.",
     u"No receipt printer configured.",
     u"No hay ninguna impresora de tickets de caja configurada."},
    {u"printerPaperEnd",
     u"Plus de papier.",
     u"نفد الورق.",
     u"Out of paper.",
     u"Sin papel."},
    {u"printerCoverOpen",
     u"Capot ouvert.",
     u"الغطاء مفتوح.",
     u"Cover open.",
     u"Tapa abierta."},
    {u"printerOffline",
     u"Imprimante hors ligne.",
     u"الطابعة غير متصلة.",
     u"Printer offline.",
     u"Impresora fuera de línea."},
    {u"printerUnreachable",
     u"Imprimante inaccessible.",
     u"تعذّر الوصول إلى الطابعة.",
     u"Printer unreachable.",
     u"Impresora inaccesible."},
    {u"printerPaperNearEnd",
     u"Papier bientôt épuisé.",
     u"الورق على وشك النفاد.",
     u"Paper running low.",
     u"Queda poco papel."},
    {u"usbPrinterNotFound",
     u"Imprimante USB introuvable : branchez-la puis relancez la recherche.",
     u"لم يتم العثور على طابعة USB: وصّلها ثم أعد البحث.",
     u"USB printer not found: plug it in, then search again.",
     u"Impresora USB no encontrada: conéctela y vuelva a buscar."},
    {u"usbPrinterNoAccess",
     u"Accès refusé à l’imprimante USB : ce compte n’a pas le droit de l’utiliser.",
     u"تم رفض الوصول إلى طابعة USB: لا يملك هذا الحساب صلاحية استخدامها.",
     u"Access to the USB printer denied: this account may not use it.",
     u"Acceso denegado a la impresora USB: esta cuenta no puede usarla."},
    {u"usbPrinterBusy",
     u"Imprimante USB occupée par un autre programme.",
     u"طابعة USB مشغولة ببرنامج آخر.",
     u"USB printer in use by another program.",
     u"Impresora USB ocupada por otro programa."},
    {u"usbPrinterGone",
     u"Imprimante USB débranchée pendant l’impression.",
     u"فُصلت طابعة USB أثناء الطباعة.",
     u"USB printer unplugged while printing.",
     u"Impresora USB desconectada durante la impresión."},
    {u"usbPrinterTimeout",
     u"L’imprimante USB ne répond pas.",
     u"طابعة USB لا تستجيب.",
     u"The USB printer does not respond.",
     u"La impresora USB no responde."},
    {u"usbPrinterRefused",
     u"L’imprimante USB refuse les données.",
     u"طابعة USB ترفض البيانات.",
     u"The USB printer refuses the data.",
     u"La impresora USB rechaza los datos."},
    {u"bluetoothPrinterNotFound",
     u"Imprimante Bluetooth introuvable : vérifiez qu’elle est appairée et allumée.",
     u"لم يتم العثور على طابعة Bluetooth: تحقّق من أنها مقترنة ومشغّلة.",
     u"Bluetooth printer not found: check that it is paired and switched on.",
     u"Impresora Bluetooth no encontrada: compruebe que está emparejada y encendida."},
    {u"bluetoothPrinterNoAccess",
     u"Accès refusé au port de l’imprimante Bluetooth : ce compte n’a pas le droit de l’utiliser.",
     u"تم رفض الوصول إلى منفذ طابعة Bluetooth: لا يملك هذا الحساب صلاحية استخدامه.",
     u"Access to the Bluetooth printer's port denied: this account may not use it.",
     u"Acceso denegado al puerto de la impresora Bluetooth: esta cuenta no puede usarlo."},
    {u"bluetoothPrinterBusy",
     u"Port de l’imprimante Bluetooth occupé par un autre programme.",
     u"منفذ طابعة Bluetooth مشغول ببرنامج آخر.",
     u"The Bluetooth printer's port is in use by another program.",
     u"El puerto de la impresora Bluetooth está ocupado por otro programa."},
    {u"bluetoothPrinterGone",
     u"Imprimante Bluetooth déconnectée pendant l’impression.",
     u"انقطع الاتصال بطابعة Bluetooth أثناء الطباعة.",
     u"Bluetooth printer disconnected while printing.",
     u"Impresora Bluetooth desconectada durante la impresión."},
    {u"bluetoothPrinterTimeout",
     u"L’imprimante Bluetooth ne répond pas.",
     u"طابعة Bluetooth لا تستجيب.",
     u"The Bluetooth printer does not respond.",
     u"La impresora Bluetooth no responde."},
    {u"bluetoothPrinterRefused",
     u"L’imprimante Bluetooth refuse les données.",
     u"طابعة Bluetooth ترفض البيانات.",
     u"The Bluetooth printer refuses the data.",
     u"La impresora Bluetooth rechaza los datos."},
    {u"testLocalPrinter",
     u"Tester cette imprimante",
     u"اختبار هذه الطابعة",
     u"Test this printer",
     u"Probar esta impresora"},
    {u"printFailuresTitle",
     u"Tickets non imprimés",
     u"تذاكر لم تُطبع",
     u"Tickets not printed",
     u"Tickets sin imprimir"},
    {u"orderQueued",
     u"Commande enregistrée hors ligne, elle sera envoyée au retour du réseau.",
     u"حُفظ الطلب دون اتصال، وسيُرسل عند عودة الشبكة.",
     u"Order saved offline; it will be sent when the network is back.",
     u"Pedido guardado sin conexión; se enviará cuando vuelva la red."},
    {u"confirmSignOut",
     u"Se déconnecter de ce terminal ?",
     u"هل تريد تسجيل الخروج من هذا الجهاز؟",
     u"Sign out of this terminal?",
     u"¿Cerrar sesión en este terminal?"},
    {u"stay",
     u"Rester",
     u"البقاء",
     u"Stay",
     u"Quedarse"},
    {u"leaveAnyway",
     u"Partir quand même",
     u"المغادرة على أي حال",
     u"Leave anyway",
     u"Salir de todos modos"},
    {u"keptOrders",
     u"Commandes gardées pour d’autres : %1",
     u"طلبات محفوظة لآخرين: %1",
     u"Orders kept for others: %1",
     u"Pedidos guardados para otros: %1"},
    {u"sendKeptOrders",
     u"Envoyer avec ma session",
     u"الإرسال بجلستي",
     u"Send with my session",
     u"Enviar con mi sesión"},
    {u"discard",
     u"Supprimer",
     u"حذف",
     u"Delete",
     u"Eliminar"},
    {u"unknownStaff",
     u"Inconnu",
     u"غير معروف",
     u"Unknown",
     u"Desconocido"},
    // Names of the buttons that show only an icon, read by screen readers.
    {u"back",
     u"Retour",
     u"رجوع",
     u"Back",
     u"Atrás"},
    {u"close",
     u"Fermer",
     u"إغلاق",
     u"Close",
     u"Cerrar"},
    {u"clearSearch",
     u"Effacer la recherche",
     u"مسح البحث",
     u"Clear search",
     u"Borrar la búsqueda"},
    {u"increaseQuantity",
     u"Ajouter un",
     u"زيادة الكمية",
     u"Add one",
     u"Añadir uno"},
    {u"decreaseQuantity",
     u"Retirer un",
     u"إنقاص الكمية",
     u"Remove one",
     u"Quitar uno"},
    {u"preview",
     u"Aperçu",
     u"معاينة",
     u"Preview",
     u"Vista previa"},
    {u"search",
     u"Rechercher",
     u"بحث",
     u"Search",
     u"Buscar"},
    // The kiosk block of an order's details and its table picker.
    {u"kioskOrderTitle",
     u"Commande borne",
     u"طلب من الكشك",
     u"Kiosk order",
     u"Pedido del quiosco"},
    {u"kioskPickup",
     u"Retrait #%1",
     u"الاستلام #%1",
     u"Pickup #%1",
     u"Recogida #%1"},
    {u"kioskOrderConfirmedStatus",
     u"Commande confirmée",
     u"تم تأكيد الطلب",
     u"Order confirmed",
     u"Pedido confirmado"},
    {u"kioskAwaitingConfirmation",
     u"En attente de confirmation",
     u"بانتظار التأكيد",
     u"Awaiting confirmation",
     u"Pendiente de confirmación"},
    {u"kioskChooseTableAndConfirm",
     u"Choisir la table et confirmer",
     u"اختيار الطاولة والتأكيد",
     u"Choose the table and confirm",
     u"Elegir la mesa y confirmar"},
    {u"kioskConfirmOrder",
     u"Confirmer la commande",
     u"تأكيد الطلب",
     u"Confirm the order",
     u"Confirmar el pedido"},
    {u"tableNumber",
     u"Numéro de table",
     u"رقم الطاولة",
     u"Table number",
     u"Número de mesa"},
};
// clang-format on

// The forms of a counted text in one language; a form left out reads as `other`.
struct PluralForms
{
    // Used only by the Arabic rule, for a count of 0; the French, English and Spanish rules never
    // return this category.
    const char16_t *zero = nullptr;
    // Picked for a count of 1 in every language, and also for 0 in French, whose rule treats 0 and
    // 1 alike.
    const char16_t *one = nullptr;
    // Arabic only: a count of exactly 2.
    const char16_t *two = nullptr;
    // Arabic only: counts whose last two digits are 3 to 10, such as 7 or 105.
    const char16_t *few = nullptr;
    // Arabic only: counts whose last two digits are 11 to 99, such as 25 or 111.
    const char16_t *many = nullptr;
    // Must be set in every row: plural() reads it for the Other category and whenever the chosen
    // form is null.
    const char16_t *other = nullptr;
};

// One counted text: its key, then the forms of each language, reached through Language::forms in
// the same way Row texts are reached through Language::column.
struct PluralRow
{
    // Found by a linear search in plural(); it appears in pluralKeys() but not in keys() or
    // toVariantMap().
    const char16_t *key;
    PluralForms fr;
    PluralForms ar;
    PluralForms en;
    PluralForms es;
};

// One row per counted text; %1 stands for the count. Arabic names one and two in words
// ("طلب واحد", "طلبان") and fills every form; the others have one and other.
constexpr PluralRow kPluralRows[] = {
    {u"guestCount",
     {.one = u"%1 couvert", .other = u"%1 couverts"},
     {.zero = u"%1 شخص",
      .one = u"شخص واحد",
      .two = u"شخصان",
      .few = u"%1 أشخاص",
      .many = u"%1 شخصًا",
      .other = u"%1 شخص"},
     {.one = u"%1 cover", .other = u"%1 covers"},
     {.one = u"%1 cubierto", .other = u"%1 cubiertos"}},
    {u"itemCount",
     {.one = u"%1 article", .other = u"%1 articles"},
     {.zero = u"%1 منتج",
      .one = u"منتج واحد",
      .two = u"منتجان",
      .few = u"%1 منتجات",
      .many = u"%1 منتجًا",
      .other = u"%1 منتج"},
     {.one = u"%1 item", .other = u"%1 items"},
     {.one = u"%1 artículo", .other = u"%1 artículos"}},
    {u"occupiedCount",
     {.one = u"%1 occupée", .other = u"%1 occupées"},
     {.zero = u"%1 طاولة مشغولة",
      .one = u"طاولة واحدة مشغولة",
      .two = u"طاولتان مشغولتان",
      .few = u"%1 طاولات مشغولة",
      .many = u"%1 طاولة مشغولة",
      .other = u"%1 طاولة مشغولة"},
     {.one = u"%1 occupied", .other = u"%1 occupied"},
     {.one = u"%1 ocupada", .other = u"%1 ocupadas"}},
    {u"kioskMoreOrders",
     {.one = u"+ %1 autre commande borne", .other = u"+ %1 autres commandes borne"},
     {.zero = u"+ %1 طلب آخر من الكشك",
      .one = u"+ طلب آخر من الكشك",
      .two = u"+ طلبان آخران من الكشك",
      .few = u"+ %1 طلبات أخرى من الكشك",
      .many = u"+ %1 طلبًا آخر من الكشك",
      .other = u"+ %1 طلب آخر من الكشك"},
     {.one = u"+ %1 more kiosk order", .other = u"+ %1 more kiosk orders"},
     {.one = u"+ %1 pedido más del quiosco", .other = u"+ %1 pedidos más del quiosco"}},
    {u"ordersNotSent",
     {.one = u"%1 commande n’est pas encore envoyée.", .other = u"%1 commandes ne sont pas encore envoyées."},
     {.zero = u"%1 طلب لم يُرسل بعد.",
      .one = u"طلب واحد لم يُرسل بعد.",
      .two = u"طلبان لم يُرسلا بعد.",
      .few = u"%1 طلبات لم تُرسل بعد.",
      .many = u"%1 طلبًا لم يُرسل بعد.",
      .other = u"%1 طلب لم يُرسل بعد."},
     {.one = u"%1 order has not been sent yet.", .other = u"%1 orders have not been sent yet."},
     {.one = u"%1 pedido aún no se ha enviado.", .other = u"%1 pedidos aún no se han enviado."}},
    {u"discardKeptOrders",
     {.one = u"%1 commande sera supprimée sans être envoyée. Continuer ?",
      .other = u"%1 commandes seront supprimées sans être envoyées. Continuer ?"},
     {.zero = u"سيُحذف %1 طلب دون إرساله. هل تريد المتابعة؟",
      .one = u"سيُحذف طلب واحد دون إرساله. هل تريد المتابعة؟",
      .two = u"سيُحذف طلبان دون إرسالهما. هل تريد المتابعة؟",
      .few = u"ستُحذف %1 طلبات دون إرسالها. هل تريد المتابعة؟",
      .many = u"سيُحذف %1 طلبًا دون إرسالها. هل تريد المتابعة؟",
      .other = u"سيُحذف %1 طلب دون إرسالها. هل تريد المتابعة؟"},
     {.one = u"%1 order will be deleted without being sent. Continue?",
      .other = u"%1 orders will be deleted without being sent. Continue?"},
     {.one = u"Se eliminará %1 pedido sin enviarlo. ¿Continuar?",
      .other = u"Se eliminarán %1 pedidos sin enviarlos. ¿Continuar?"}},
};

using PluralCategory = AppStrings::PluralCategory;

// 0 and 1 take the singular form, so in French plural("itemCount", 0) gives "0 article"; 2 and
// above take other.
PluralCategory appStringsFrenchPlural(quint64 n)
{
    return n <= 1 ? PluralCategory::One : PluralCategory::Other;
}

// Only exactly 1 is singular, so 0 gives "0 items"; Spanish uses this rule as well.
PluralCategory appStringsEnglishPlural(quint64 n)
{
    return n == 1 ? PluralCategory::One : PluralCategory::Other;
}

// Six categories are decided in order. After 0, 1 and 2, only the last two digits count, so 103 is
// Few, 111 is Many, and 100, 101 and 102 fall to Other.
PluralCategory appStringsArabicPlural(quint64 n)
{
    if (n == 0)
        return PluralCategory::Zero;
    if (n == 1)
        return PluralCategory::One;
    if (n == 2)
        return PluralCategory::Two;
    // Taking the count modulo 100 makes 1003 behave like 3 (Few) and 1050 like 50 (Many).
    const quint64 lastTwo = n % 100;
    if (lastTwo >= 3 && lastTwo <= 10)
        return PluralCategory::Few;
    // Reached only for values 11 to 99 here, so Other is left with last two digits 0 to 2 on
    // counts of 100 and more.
    if (lastTwo >= 11)
        return PluralCategory::Many;
    return PluralCategory::Other;
}

// Everything one language needs: its code, its own name, member pointers selecting its text column
// and its plural forms, and its plural rule.
struct Language
{
    // Compared exactly by languageIndex, and stored in each AppStrings value built by of().
    const char16_t *code;
    // The language's name written in that language, as returned by languageName().
    const char16_t *name;
    // A pointer to one of Row's text members; row.*column reads that language's text, as
    // buildTexts does.
    const char16_t *Row::*column;
    // Likewise a pointer to one of PluralRow's form sets, applied in plural().
    PluralForms PluralRow::*forms;
    // Receives the count's magnitude, which pluralCategory() has already made non-negative.
    PluralCategory (*pluralOf)(quint64 count);
};

// The position in this array is the language index used by textsOf and kFrench, and its order is
// the order that languageCodes() returns. A new language also needs its own member in Row and
// PluralRow and a text in every row.
constexpr std::array<Language, 4> kLanguages = {{
    {u"fr", u"Français", &Row::fr, &PluralRow::fr, appStringsFrenchPlural},
    {u"ar", u"العربية", &Row::ar, &PluralRow::ar, appStringsArabicPlural},
    {u"en", u"English", &Row::en, &PluralRow::en, appStringsEnglishPlural},
    {u"es", u"Español", &Row::es, &PluralRow::es, appStringsEnglishPlural},
}};

// French comes first: the default and the fallback.
constexpr std::size_t kFrench = 0;

// An exact, case-sensitive match on the code: "fr" matches, but "FR" and "fr_FR" do not. An
// unknown code answers kLanguages.size(), one past the end, which callers must test before
// indexing.
std::size_t languageIndex(const QString &code)
{
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (code == QStringView(kLanguages[i].code))
            return i;
    }
    return kLanguages.size();
}

// The language of a code, French for an unknown one.
std::size_t languageOrFrench(const QString &code)
{
    const std::size_t index = languageIndex(code);
    // For example, "de" gives index 4, the not-found value, which becomes 0 (French).
    return index == kLanguages.size() ? kFrench : index;
}

// Turns one text column of kRows into a hash keyed by message key, converting each UTF-16 literal
// to a QString; the reserve sizes the hash for every row at once.
QHash<QString, QString> buildTexts(const char16_t *Row::*column)
{
    QHash<QString, QString> texts;
    texts.reserve(qsizetype(std::size(kRows)));
    for (const Row &row : kRows)
        texts.insert(QString::fromUtf16(row.key), QString::fromUtf16(row.*column));
    return texts;
}

// Built once; every AppStrings value shares its language's map.
const QHash<QString, QString> &textsOf(std::size_t language)
{
    // A function-local static is built on the first call, whichever language asks. The language
    // guarantees this initialisation runs once even across threads, and all four maps are built
    // together.
    static const std::array<QHash<QString, QString>, kLanguages.size()> tables = [] {
        std::array<QHash<QString, QString>, kLanguages.size()> result;
        for (std::size_t i = 0; i < kLanguages.size(); ++i)
            result[i] = buildTexts(kLanguages[i].column);
        return result;
    }();
    // The language index must be below kLanguages.size(); every caller passes either an index
    // already checked by languageOrFrench or kFrench.
    return tables[language];
}

} // namespace

// Holds a language code and the texts searched first; t() falls back to French for any key these
// texts lack, so a partial map still yields a text for every known key.
AppStrings::AppStrings(QString language, QHash<QString, QString> texts)
    : m_language(std::move(language)), m_texts(std::move(texts))
{ }

// Only the four exact codes are recognised. A regional code such as "ar_MA" gets French both as
// the stored language and as the texts, so isRtl() and plural() behave as French too.
AppStrings AppStrings::of(const QString &locale)
{
    const std::size_t index = languageOrFrench(locale);
    // The stored code comes from the table and not from the caller's locale text, and the texts
    // are the shared map that textsOf built.
    return AppStrings(QString::fromUtf16(kLanguages[index].code), textsOf(index));
}

// Codes in kLanguages order (fr, ar, en, es); each one is accepted as it stands by of() and
// languageName().
QStringList AppStrings::languageCodes()
{
    QStringList codes;
    for (const Language &language : kLanguages)
        codes.append(QString::fromUtf16(language.code));
    return codes;
}

// An unknown code is returned unchanged instead of being replaced by French: "de" gives "de",
// while "ar" gives "العربية".
QString AppStrings::languageName(const QString &code)
{
    const std::size_t index = languageIndex(code);
    if (index == kLanguages.size())
        return code;
    return QString::fromUtf16(kLanguages[index].name);
}

// Cached after the first call; the order is kRows order, which toVariantMap() follows.
QStringList AppStrings::keys()
{
    static const QStringList list = [] {
        QStringList result;
        result.reserve(qsizetype(std::size(kRows)));
        for (const Row &row : kRows)
            result.append(QString::fromUtf16(row.key));
        return result;
    }();
    return list;
}

// Only the exact code "ar" counts as right to left; of() stores one of the four codes, so its
// values compare correctly here.
bool AppStrings::isRtl() const
{
    return m_language == QLatin1String("ar");
}

// Three steps: this value's own texts, then the French table, then the key itself, so an unknown
// key such as "foo" comes back as "foo" and never as an empty text.
QString AppStrings::t(const QString &key) const
{
    const auto own = m_texts.constFind(key);
    if (own != m_texts.constEnd())
        return *own;
    // For values from of(), the first step already finds every key of kRows; the French step
    // matters for values built with a partial map.
    return textsOf(kFrench).value(key, key);
}

// Translates a French text into this value's language by finding the key whose French text it is;
// a text that is no row's French text is returned unchanged.
QString AppStrings::fromFrench(const QString &frenchText) const
{
    // Built once on first use, from kRows in key order.
    static const QHash<QString, QString> keyOfFrench = [] {
        QHash<QString, QString> keys;
        keys.reserve(qsizetype(std::size(kRows)));
        for (const Row &row : kRows) {
            const QString text = QString::fromUtf16(row.fr);
            // Several keys share a French text, and the first row wins: "Serveur" maps to
            // appTitle, so in Arabic fromFrench("Serveur") gives appTitle's "النادل", not
            // roleWaiter's "نادل".
            if (!keys.contains(text)) // a text shared by several keys: the first one's
                keys.insert(text, QString::fromUtf16(row.key));
        }
        return keys;
    }();
    const auto key = keyOfFrench.constFind(frenchText);
    return key == keyOfFrench.constEnd() ? frenchText : t(*key);
}

// Static, so it works from a code alone; an unknown code falls back to the French rule, as
// elsewhere in the file.
AppStrings::PluralCategory AppStrings::pluralCategory(const QString &language, qint64 count)
{
    // Negative counts use their magnitude, so -1 is One in every language. Negating in unsigned
    // arithmetic also handles the most negative qint64, whose signed negation would overflow.
    const quint64 magnitude = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    return kLanguages[languageOrFrench(language)].pluralOf(magnitude);
}

// Rebuilt on each call, unlike keys(); it lists kPluralRows in table order.
QStringList AppStrings::pluralKeys()
{
    QStringList result;
    result.reserve(qsizetype(std::size(kPluralRows)));
    for (const PluralRow &row : kPluralRows)
        result.append(QString::fromUtf16(row.key));
    return result;
}

// Finds the row by linear search, reaches this language's forms through its member pointer,
// chooses the form for the count's category, and puts the count in place of %1.
QString AppStrings::plural(const QString &key, qint64 count) const
{
    const auto row = std::find_if(std::begin(kPluralRows), std::end(kPluralRows),
                                  [&key](const PluralRow &candidate) { return key == QStringView(candidate.key); });
    // An unknown key comes back as the key itself, as in t().
    if (row == std::end(kPluralRows))
        return key;
    // m_language goes through languageOrFrench again, so a value holding an unknown code reads the
    // French forms.
    const PluralForms &forms = (*row).*(kLanguages[languageOrFrench(m_language)].forms);
    const char16_t *form = nullptr;
    // Example: Arabic with a count of 2 picks forms.two, giving "منتجان" for itemCount; French
    // with a count of 2 picks Other.
    switch (pluralCategory(m_language, count)) {
    case PluralCategory::Zero:
        form = forms.zero;
        break;
    case PluralCategory::One:
        form = forms.one;
        break;
    case PluralCategory::Two:
        form = forms.two;
        break;
    case PluralCategory::Few:
        form = forms.few;
        break;
    case PluralCategory::Many:
        form = forms.many;
        break;
    // Other has no member of its own to check here; form stays null and forms.other is used below.
    case PluralCategory::Other:
        break;
    }
    // A category whose form the row leaves out reads as other; the French, English and Spanish
    // rows set no zero, two, few or many form, and their rules never ask for one.
    QString text = QString::fromUtf16(form ? form : forms.other);
    // Every %1 is replaced by the signed count, so -3 shows as "-3"; a form without %1, such as
    // Arabic "منتج واحد", stays as written.
    return text.replace(QLatin1String("%1"), QString::number(count));
}

// Exports every key of kRows with its text in this language, obtained through t(). Plural texts
// are not included, and keys present only in the value's own texts are left out.
QVariantMap AppStrings::toVariantMap() const
{
    QVariantMap map;
    for (const QString &key : keys())
        map.insert(key, t(key));
    return map;
}
