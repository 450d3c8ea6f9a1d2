<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>Face</name>
    <message>
        <source>%1 remaining</source>
        <translation>quedan %1</translation>
    </message>
    <message>
        <source>%1 played</source>
        <translation>%1 reproducido</translation>
    </message>
    <message>
        <source>setwnpos failed</source>
        <translation>No se pudo mover la ventana (setwnpos).</translation>
    </message>
    <message>
        <source>setwnrgn failed</source>
        <translation>No se pudo establecer la forma de la ventana (setwnrgn).</translation>
    </message>
    <message>
        <source>Open Mpeg3 file</source>
        <translation>Abrir archivo MP3</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Velkari Web Site</source>
        <translation>Sitio web de Velkari</translation>
    </message>
    <message>
        <source>Connect to Velkari</source>
        <translation>Conectar con Velkari</translation>
    </message>
    <message>
        <source>Count Up/Down</source>
        <translation>Contar hacia delante/atrás</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>Ecualizador</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Toggle Stay On Top</source>
        <translation>Siempre visible (sí/no)</translation>
    </message>
    <message>
        <source>MP3 Playlist</source>
        <translation>Lista de reproducción MP3</translation>
    </message>
    <message>
        <source>Available Stations</source>
        <translation>Emisoras disponibles</translation>
    </message>
    <message>
        <source>Click to access MP3 file controls</source>
        <translation>Haga clic para acceder a los controles de archivos MP3</translation>
    </message>
    <message>
        <source>Click to visit Velkari sponsor</source>
        <translation>Haga clic para visitar al patrocinador de Velkari</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menú</translation>
    </message>
    <message>
        <source>Stay on top</source>
        <translation>Siempre visible</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Portada</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Pista</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Mensajes</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tiempo</translation>
    </message>
    <message>
        <source>MyStation</source>
        <translation>MyStation</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Artista</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Valorar</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Emisoras</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Lista de reproducción</translation>
    </message>
    <message>
        <source>MP3 file controls</source>
        <translation>Controles de archivos MP3</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>Sponsor banner</source>
        <translation>Banner del patrocinador</translation>
    </message>
    <message>
        <source>About</source>
        <translation>A&amp;cerca de</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Opciones...</translation>
    </message>
    <message>
        <source>&amp;Stations...	S</source>
        <translation>&amp;Emisoras...	S</translation>
    </message>
    <message>
        <source>Open &amp;URL...	Ctrl+L</source>
        <translation>Abrir &amp;URL...	Ctrl+L</translation>
    </message>
    <message>
        <source>Open &amp;File...	Ctrl+O</source>
        <translation>Abrir a&amp;rchivo...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Connect to Velkari	Ctrl+C</source>
        <translation>&amp;Conectar con Velkari	Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Disconnect	Ctrl+D</source>
        <translation>&amp;Desconectar	Ctrl+D</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>&amp;Salir	Ctrl+Q</translation>
    </message>
    <message>
        <source>Review Artist...</source>
        <translation>Reseñar artista...</translation>
    </message>
    <message>
        <source>Read reviews...</source>
        <translation>Leer reseñas...</translation>
    </message>
    <message>
        <source>Add track to Mystation</source>
        <translation>Añadir la pista a MyStation</translation>
    </message>
    <message>
        <source>Edit Mystation...</source>
        <translation>Editar MyStation...</translation>
    </message>
    <message>
        <source>Broadcast Mystation...</source>
        <translation>Emitir MyStation...</translation>
    </message>
    <message>
        <source>The Velkari player is designed to run in 16-bit color (65536 colors) or greater. Please go to Settings-&gt;Control Panels-&gt;Display-&gt;Settings and change your color depth for optimal viewing pleasure.</source>
        <translation>El reproductor Velkari está pensado para funcionar con color de 16 bits (65536 colores) o más. Elija una profundidad de color mayor en la configuración de pantalla de su escritorio para verlo mejor.</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>Presintonía %1</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Pantalla</translation>
    </message>
    <message>
        <source>Liner picture</source>
        <translation>Imagen del libreto</translation>
    </message>
    <message>
        <source>&amp;Move</source>
        <translation>&amp;Mover</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimizar</translation>
    </message>
    <message>
        <source>&amp;About player...</source>
        <translation>&amp;Acerca del reproductor...</translation>
    </message>
    <message>
        <source>Error allocating timer.</source>
        <translation>No se pudo crear el temporizador.</translation>
    </message>
    <message>
        <source>Buy CD</source>
        <translation>Comprar el CD</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>artista - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>álbum - </translation>
    </message>
    <message>
        <source>track - </source>
        <translation>pista - </translation>
    </message>
    <message>
        <source>%1 - Velkari</source>
        <translation>%1 - Velkari</translation>
    </message>
    <message>
        <source>No station</source>
        <translation>Sin emisora</translation>
    </message>
    <message>
        <source>The forces of evil command you to click the OK button.</source>
        <translation>Las fuerzas del mal le ordenan pulsar el botón Aceptar.</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>You must fill in all required fields to register.</source>
        <translation>Debe rellenar todos los campos obligatorios para registrarse.</translation>
    </message>
    <message>
        <source>That doesn&apos;t look like an email address.</source>
        <translation>Eso no parece una dirección de correo electrónico.</translation>
    </message>
    <message>
        <source>The passwords you entered don&apos;t match.</source>
        <translation>Las contraseñas introducidas no coinciden.</translation>
    </message>
    <message>
        <source>I&apos;m sorry, I&apos;ve got a dog called &quot;%1&quot; and that name is reserved for her.</source>
        <translation>Lo siento, tengo una perra que se llama «%1» y ese nombre está reservado para ella.</translation>
    </message>
    <message>
        <source>The name field is required.</source>
        <translation>El campo del nombre es obligatorio.</translation>
    </message>
    <message>
        <source>The station name has to be at least three characters long.</source>
        <translation>El nombre de la emisora debe tener al menos tres caracteres.</translation>
    </message>
    <message>
        <source>The genre field is required.</source>
        <translation>El campo del género es obligatorio.</translation>
    </message>
    <message>
        <source>I&apos;m sorry, there&apos;s already a station called &apos;%1&apos;. Please pick a unique name</source>
        <translation>Lo siento, ya hay una emisora llamada «%1». Elija otro nombre.</translation>
    </message>
    <message>
        <source>Your connection speed has changed. This will be reflected in the next song you hear.</source>
        <translation>Su velocidad de conexión ha cambiado. Se notará en la próxima canción que escuche.</translation>
    </message>
    <message>
        <source>The player&apos;s skin picture is missing from this build.</source>
        <translation>Falta la imagen de la apariencia del reproductor en esta versión.</translation>
    </message>
    <message>
        <source>Can&apos;t read file! File name: %1</source>
        <translation>¡No se puede leer el archivo! Nombre del archivo: %1</translation>
    </message>
    <message>
        <source>Unable to write playlist file.</source>
        <translation>No se puede escribir el archivo de la lista de reproducción.</translation>
    </message>
    <message>
        <source>No sound device could be opened. Velkari plays on without sound.</source>
        <translation>No se pudo abrir ningún dispositivo de sonido. Velkari sigue sin sonido.</translation>
    </message>
    <message>
        <source>Bad playlist.</source>
        <translation>Lista de reproducción incorrecta.</translation>
    </message>
    <message>
        <source>Error: wrong password.</source>
        <translation>Error: contraseña incorrecta.</translation>
    </message>
    <message>
        <source>You need to have at least %1 songs in your station before you can broadcast it.</source>
        <translation>Su emisora necesita al menos %1 canciones antes de poder emitirla.</translation>
    </message>
    <message>
        <source> Right now you only have %1.</source>
        <translation> Ahora mismo solo tiene %1.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Velkari.</source>
        <translation>No está conectado a Velkari.</translation>
    </message>
    <message>
        <source>No track currently playing.</source>
        <translation>No se está reproduciendo ninguna pista.</translation>
    </message>
    <message>
        <source>No info on this artist</source>
        <translation>No hay información sobre este artista</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before doing this.</source>
        <translation>Debe estar conectado a Velkari para hacer esto.</translation>
    </message>
    <message>
        <source>You need more songs in MyStation before you can select it.</source>
        <translation>MyStation necesita más canciones antes de poder elegirla.</translation>
    </message>
    <message>
        <source>Not a valid station</source>
        <translation>No es una emisora válida</translation>
    </message>
    <message>
        <source>Too few stations!</source>
        <translation>¡Demasiado pocas emisoras!</translation>
    </message>
    <message>
        <source>Music Files (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</source>
        <translation>Archivos de música (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</translation>
    </message>
    <message>
        <source>No ID3 tag information.</source>
        <translation>No hay información de etiqueta ID3.</translation>
    </message>
    <message>
        <source>An empty name cannot be played.</source>
        <translation>No se puede reproducir un nombre vacío.</translation>
    </message>
    <message>
        <source>Cannot play %1: only files and http, https or tcp addresses can be played.</source>
        <translation>No se puede reproducir %1: solo se pueden reproducir archivos y direcciones http, https o tcp.</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such file.</source>
        <translation>No se puede abrir %1: no existe ese archivo.</translation>
    </message>
    <message>
        <source>Cannot open %1: it is not a file.</source>
        <translation>No se puede abrir %1: no es un archivo.</translation>
    </message>
    <message>
        <source>Thank you for registering with Velkari, %1!</source>
        <translation>¡Gracias por registrarse en Velkari, %1!</translation>
    </message>
    <message>
        <source>Good to have you back, %1</source>
        <translation>Qué bien que vuelva, %1</translation>
    </message>
    <message>
        <source>Error on registration: somebody already has that name registered. Try picking another name.</source>
        <translation>Error en el registro: alguien ya ha registrado ese nombre. Pruebe con otro.</translation>
    </message>
    <message>
        <source>Error on registration: You&apos;ve used characters in your registartion form that aren&apos;t valid, like maybe quotation marks.</source>
        <translation>Error en el registro: ha usado caracteres no válidos en el formulario, quizá comillas.</translation>
    </message>
    <message>
        <source>Error on registration: you&apos;re already registered.</source>
        <translation>Error en el registro: ya está registrado.</translation>
    </message>
    <message>
        <source>Error on registration: that&apos;s not your password.</source>
        <translation>Error en el registro: esa no es su contraseña.</translation>
    </message>
    <message>
        <source>Error on registration: nobody is registered under the name &apos;%1&apos;.</source>
        <translation>Error en el registro: no hay nadie registrado con el nombre «%1».</translation>
    </message>
    <message>
        <source>Error on registration. Please try again.</source>
        <translation>Error en el registro. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>A new version of the Velkari player exists. Downloading the new version is strongly recommended.</source>
        <translation>Existe una nueva versión del reproductor Velkari. Se recomienda encarecidamente descargarla.</translation>
    </message>
    <message>
        <source>Your version of the Velkari player is outdated. Please download a new version.</source>
        <translation>Su versión del reproductor Velkari está anticuada. Descargue una nueva versión.</translation>
    </message>
    <message>
        <source>Can&apos;t create a socket: %1</source>
        <translation>No se puede crear un socket: %1</translation>
    </message>
    <message>
        <source>Can&apos;t connect socket: %1</source>
        <translation>No se puede conectar el socket: %1</translation>
    </message>
    <message>
        <source>Connecting to Velkari . . .</source>
        <translation>Conectando con Velkari . . .</translation>
    </message>
    <message>
        <source>Reconnecting to Velkari in %1 s . . .</source>
        <translation>Reconectando con Velkari en %1 s . . .</translation>
    </message>
    <message>
        <source>Not encrypted: no key was given for this service.</source>
        <translation>Sin cifrar: no se dio ninguna clave para este servicio.</translation>
    </message>
    <message>
        <source>The service&apos;s key does not match.</source>
        <translation>La clave del servicio no coincide.</translation>
    </message>
    <message>
        <source>Can&apos;t receive: %1</source>
        <translation>No se puede recibir: %1</translation>
    </message>
    <message>
        <source>Can&apos;t send data: %1</source>
        <translation>No se pueden enviar datos: %1</translation>
    </message>
    <message>
        <source>Unable to connect to Velkari!</source>
        <translation>¡No se puede conectar con Velkari!</translation>
    </message>
    <message>
        <source>Lost connection to Velkari!</source>
        <translation>¡Se perdió la conexión con Velkari!</translation>
    </message>
    <message>
        <source>You have lost your connection to Velkari, probably due to a flaky modem. Hang on. I&apos;m going to try and reconnect you.</source>
        <translation>Ha perdido la conexión con Velkari, probablemente por un módem inestable. Espere, voy a intentar volver a conectarle.</translation>
    </message>
    <message>
        <source>What do you think about %1? Give them a rating from one to five (five is best) and write a short review.</source>
        <translation>¿Qué opina de %1? Dé una valoración de uno a cinco (cinco es la mejor) y escriba una breve reseña.</translation>
    </message>
    <message>
        <source>You&apos;ve already added this song to Mystation!</source>
        <translation>¡Ya ha añadido esta canción a MyStation!</translation>
    </message>
    <message>
        <source>You can no longer listen to MyStation as it contains too few tracks.</source>
        <translation>Ya no puede escuchar MyStation porque contiene muy pocas pistas.</translation>
    </message>
    <message>
        <source>Can&apos;t show artist info: there&apos;s no currently selected artist.</source>
        <translation>No se puede mostrar la información: no hay ningún artista seleccionado.</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before opening a user station.</source>
        <translation>Debe estar conectado a Velkari para abrir una emisora de usuario.</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>artista - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>álbum - </translation>
    </message>
    <message>
        <source>year - </source>
        <translation>año - </translation>
    </message>
    <message>
        <source>title - </source>
        <translation>título - </translation>
    </message>
    <message>
        <source>genre - </source>
        <translation>género - </translation>
    </message>
    <message>
        <source>comment - </source>
        <translation>comentario - </translation>
    </message>
    <message>
        <source>Skipped %1:</source>
        <translation>Omitido %1:</translation>
    </message>
</context>
<context>
    <name>velkari::BroadcastDialog</name>
    <message>
        <source>Broadcast MyStation</source>
        <translation>Emitir MyStation</translation>
    </message>
    <message>
        <source>Share the station you&apos;ve created with the rest of Velkari. First click the &quot;Make MyStation available&quot; box. Then pick a name, a genre, and optionally a comment, and your station goes live over the Velkari network.</source>
        <translation>Comparta la emisora que ha creado con el resto de Velkari. Primero marque la casilla «Hacer disponible MyStation». Luego elija un nombre, un género y, si quiere, un comentario, y su emisora saldrá al aire en la red de Velkari.</translation>
    </message>
    <message>
        <source>Make MyStation available to other Velkari listeners</source>
        <translation>Hacer disponible MyStation para otros oyentes de Velkari</translation>
    </message>
    <message>
        <source>Station Name</source>
        <translation>Nombre de la emisora</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Género</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>velkari::CAboutDialog</name>
    <message>
        <source>About Velkari</source>
        <translation>Acerca de Velkari</translation>
    </message>
    <message>
        <source>Velkari internet radio for Linux</source>
        <translation>La radio por internet Velkari para Linux</translation>
    </message>
    <message>
        <source>Player, skin and service written by the Velkari team.</source>
        <translation>Reproductor, apariencia y servicio escritos por el equipo de Velkari.</translation>
    </message>
    <message>
        <source>Player Version 0.8</source>
        <translation>Reproductor versión 0.8</translation>
    </message>
    <message>
        <source>MPEG audio decoding by libmpg123 from the mpg123 project (mpg123.org), used under the GNU Lesser General Public License 2.1.</source>
        <translation>Decodificación de audio MPEG con libmpg123 del proyecto mpg123 (mpg123.org), usada bajo la GNU Lesser General Public License 2.1.</translation>
    </message>
</context>
<context>
    <name>velkari::CEqualizerDialog</name>
    <message>
        <source>Equalizer</source>
        <translation>Ecualizador</translation>
    </message>
    <message>
        <source>Enable EQ</source>
        <translation>Activar ecualizador</translation>
    </message>
</context>
<context>
    <name>velkari::CNoticeDialog</name>
    <message>
        <source>Yo</source>
        <translation>Oye</translation>
    </message>
</context>
<context>
    <name>velkari::CPlaylistDialog</name>
    <message>
        <source>Playlist Files (*.m3u)</source>
        <translation>Listas de reproducción (*.m3u)</translation>
    </message>
    <message>
        <source>MPEG Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>Archivos MPEG (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>Open Playlist</source>
        <translation>Abrir lista de reproducción</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Añadir archivos</translation>
    </message>
    <message>
        <source>Save Playlist</source>
        <translation>Guardar lista de reproducción</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Lista de reproducción</translation>
    </message>
    <message>
        <source>Here you can create or open a playlist for your MP3 files. Double-click on a file to play it.</source>
        <translation>Aquí puede crear o abrir una lista de reproducción para sus archivos MP3. Haga doble clic en un archivo para reproducirlo.</translation>
    </message>
    <message>
        <source>Open Playlist...</source>
        <translation>Abrir lista de reproducción...</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Save Playlist...</source>
        <translation>Guardar lista de reproducción...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Add Files...</source>
        <translation>Añadir archivos...</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Mezclar</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Subir</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Bajar</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>velkari::CPrefSheet</name>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Velkari</source>
        <translation>Velkari</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>velkari::CPropGeneral</name>
    <message>
        <source>Autoconnect on startup</source>
        <translation>Conectar automáticamente al iniciar</translation>
    </message>
    <message>
        <source>Window always on top</source>
        <translation>Ventana siempre visible</translation>
    </message>
    <message>
        <source>Automatically save playlist changes</source>
        <translation>Guardar automáticamente los cambios de la lista de reproducción</translation>
    </message>
    <message>
        <source>High contrast display</source>
        <translation>Pantalla de alto contraste</translation>
    </message>
    <message>
        <source>Loudness of local files (ReplayGain)</source>
        <translation>Volumen de los archivos locales (ReplayGain)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Desactivado</translation>
    </message>
    <message>
        <source>Track gain</source>
        <translation>Ganancia por pista</translation>
    </message>
    <message>
        <source>Album gain</source>
        <translation>Ganancia por álbum</translation>
    </message>
    <message>
        <source>Pre-amp</source>
        <translation>Preamplificación</translation>
    </message>
</context>
<context>
    <name>velkari::CPropPersonal</name>
    <message>
        <source>Connection Speed</source>
        <translation>Velocidad de conexión</translation>
    </message>
    <message>
        <source>Song Ratings</source>
        <translation>Valoraciones de canciones</translation>
    </message>
    <message>
        <source>Follow your ratings</source>
        <translation>Seguir sus valoraciones</translation>
    </message>
    <message>
        <source>Follow producer&apos;s ratings</source>
        <translation>Seguir las valoraciones del productor</translation>
    </message>
    <message>
        <source>Follow Velkari listeners&apos; ratings</source>
        <translation>Seguir las valoraciones de los oyentes de Velkari</translation>
    </message>
</context>
<context>
    <name>velkari::CSavePromptDialog</name>
    <message>
        <source>Save Playlist?</source>
        <translation>¿Guardar la lista de reproducción?</translation>
    </message>
    <message>
        <source>Do you want to save your playlist?</source>
        <translation>¿Desea guardar su lista de reproducción?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>velkari::CStationListBox</name>
    <message>
        <source>Enter listens to the station; Control+1 to Control+5 put it on a preset.</source>
        <translation>Intro escucha la emisora; Control+1 a Control+5 la ponen en una presintonía.</translation>
    </message>
</context>
<context>
    <name>velkari::CStationsWindow</name>
    <message>
        <source>Velkari Stations</source>
        <translation>Emisoras de Velkari</translation>
    </message>
    <message>
        <source>Double-click on a station to listen to it. To change your presets, drag the stations from the right onto the presets on the left.</source>
        <translation>Haga doble clic en una emisora para escucharla. Para cambiar sus presintonías, arrastre las emisoras de la derecha a las presintonías de la izquierda.</translation>
    </message>
    <message>
        <source>Open User Station...</source>
        <translation>Abrir emisora de usuario...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>velkari::CUrlDialog</name>
    <message>
        <source>Enter URL</source>
        <translation>Introducir URL</translation>
    </message>
    <message>
        <source>Enter the address of an MPEG audio file, for example
%1music/sample.mp3

To listen to a Shoutcast or Icecast streaming server, use tcp:// in place of http:// in its address.</source>
        <translation>Introduzca la dirección de un archivo de audio MPEG, por ejemplo
%1music/sample.mp3

Para escuchar un servidor de streaming Shoutcast o Icecast, use tcp:// en lugar de http:// en su dirección.</translation>
    </message>
    <message>
        <source>MPEG Audio Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>Archivos de audio MPEG (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Todos los archivos (*)</translation>
    </message>
</context>
<context>
    <name>velkari::ExistingUserDialog</name>
    <message>
        <source>Confirm Registration</source>
        <translation>Confirmar el registro</translation>
    </message>
    <message>
        <source>If you already registered, just type in your name and password here.</source>
        <translation>Si ya se ha registrado, escriba aquí su nombre y su contraseña.</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
</context>
<context>
    <name>velkari::MyStationEditDialog</name>
    <message>
        <source>MyStation</source>
        <translation>MyStation</translation>
    </message>
    <message>
        <source>At this time songs can only be removed from your personal station. Note: songs from MyStation are played randomly, so this list cannot be sorted.</source>
        <translation>Por ahora solo se pueden quitar canciones de su emisora personal. Nota: MyStation reproduce las canciones al azar, por lo que esta lista no se puede ordenar.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>velkari::NewPlayerDialog</name>
    <message>
        <source>New Player Available</source>
        <translation>Nuevo reproductor disponible</translation>
    </message>
    <message>
        <source>Download Now!</source>
        <translation>¡Descargar ahora!</translation>
    </message>
</context>
<context>
    <name>velkari::OpenUserStationDialog</name>
    <message>
        <source>Open Public Station</source>
        <translation>Abrir emisora pública</translation>
    </message>
    <message>
        <source>Type in the name of a user&apos;s broadcasted station:</source>
        <translation>Escriba el nombre de la emisora emitida por un usuario:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>velkari::PasswordDialog</name>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Please enter your password</source>
        <translation>Introduzca su contraseña</translation>
    </message>
</context>
<context>
    <name>velkari::RegistrationDialog</name>
    <message>
        <source>User Name</source>
        <translation>Nombre de usuario</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Edad</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Sexo</translation>
    </message>
    <message>
        <source>Zipcode</source>
        <translation>Código postal</translation>
    </message>
    <message>
        <source>Connection Speed</source>
        <translation>Velocidad de conexión</translation>
    </message>
    <message>
        <source>Favorite Music</source>
        <translation>Música favorita</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Retype Password</source>
        <translation>Repetir contraseña</translation>
    </message>
    <message>
        <source>Receive mailings</source>
        <translation>Recibir envíos</translation>
    </message>
    <message>
        <source>Selecting &quot;Receive Mailings&quot; will add you to the Velkari mailing list. Note: Velkari never gives out personal information or email addresses.</source>
        <translation>Al elegir «Recibir envíos» se le añadirá a la lista de correo de Velkari. Nota: Velkari nunca cede información personal ni direcciones de correo.</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrarse</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>I&apos;m Already Registered!</source>
        <translation>¡Ya estoy registrado!</translation>
    </message>
</context>
<context>
    <name>velkari::ReviewDialog</name>
    <message>
        <source>Review Artist</source>
        <translation>Reseñar artista</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Valoración</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Asunto</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Reseña</translation>
    </message>
    <message>
        <source>Post Review</source>
        <translation>Publicar reseña</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
</TS>
