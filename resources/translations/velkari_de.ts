<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>Face</name>
    <message>
        <source>%1 remaining</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>%1 played</source>
        <translation>%1 gespielt</translation>
    </message>
    <message>
        <source>setwnpos failed</source>
        <translation>Das Fenster ließ sich nicht verschieben (setwnpos).</translation>
    </message>
    <message>
        <source>setwnrgn failed</source>
        <translation>Die Form des Fensters ließ sich nicht setzen (setwnrgn).</translation>
    </message>
    <message>
        <source>Open Mpeg3 file</source>
        <translation>MP3-Datei öffnen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster Titel</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriger Titel</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Velkari Web Site</source>
        <translation>Velkari-Website</translation>
    </message>
    <message>
        <source>Connect to Velkari</source>
        <translation>Mit Velkari verbinden</translation>
    </message>
    <message>
        <source>Count Up/Down</source>
        <translation>Vorwärts/Rückwärts zählen</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>Equalizer</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Toggle Stay On Top</source>
        <translation>Immer im Vordergrund ein/aus</translation>
    </message>
    <message>
        <source>MP3 Playlist</source>
        <translation>MP3-Wiedergabeliste</translation>
    </message>
    <message>
        <source>Available Stations</source>
        <translation>Verfügbare Sender</translation>
    </message>
    <message>
        <source>Click to access MP3 file controls</source>
        <translation>Klicken, um die MP3-Bedienelemente zu öffnen</translation>
    </message>
    <message>
        <source>Click to visit Velkari sponsor</source>
        <translation>Klicken, um den Velkari-Sponsor zu besuchen</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Stay on top</source>
        <translation>Immer im Vordergrund</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>MyStation</source>
        <translation>MyStation</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Bewerten</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Wiedergabeliste</translation>
    </message>
    <message>
        <source>MP3 file controls</source>
        <translation>MP3-Bedienelemente</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Sponsor banner</source>
        <translation>Sponsorbanner</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>&amp;Stations...	S</source>
        <translation>&amp;Sender...	S</translation>
    </message>
    <message>
        <source>Open &amp;URL...	Ctrl+L</source>
        <translation>&amp;URL öffnen...	Ctrl+L</translation>
    </message>
    <message>
        <source>Open &amp;File...	Ctrl+O</source>
        <translation>&amp;Datei öffnen...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Connect to Velkari	Ctrl+C</source>
        <translation>Mit Velkari &amp;verbinden	Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Disconnect	Ctrl+D</source>
        <translation>&amp;Trennen	Ctrl+D</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>B&amp;eenden	Ctrl+Q</translation>
    </message>
    <message>
        <source>Review Artist...</source>
        <translation>Interpret rezensieren...</translation>
    </message>
    <message>
        <source>Read reviews...</source>
        <translation>Rezensionen lesen...</translation>
    </message>
    <message>
        <source>Add track to Mystation</source>
        <translation>Titel zu MyStation hinzufügen</translation>
    </message>
    <message>
        <source>Edit Mystation...</source>
        <translation>MyStation bearbeiten...</translation>
    </message>
    <message>
        <source>Broadcast Mystation...</source>
        <translation>MyStation senden...</translation>
    </message>
    <message>
        <source>The Velkari player is designed to run in 16-bit color (65536 colors) or greater. Please go to Settings-&gt;Control Panels-&gt;Display-&gt;Settings and change your color depth for optimal viewing pleasure.</source>
        <translation>Der Velkari-Player ist für 16-Bit-Farbe (65536 Farben) oder mehr gemacht. Bitte stellen Sie in den Bildschirmeinstellungen Ihrer Arbeitsumgebung eine größere Farbtiefe ein, damit er am besten aussieht.</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>Senderspeicher %1</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Liner picture</source>
        <translation>Beiheftbild</translation>
    </message>
    <message>
        <source>&amp;Move</source>
        <translation>&amp;Verschieben</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimieren</translation>
    </message>
    <message>
        <source>&amp;About player...</source>
        <translation>Ü&amp;ber den Player...</translation>
    </message>
    <message>
        <source>Error allocating timer.</source>
        <translation>Der Zeitgeber konnte nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>Buy CD</source>
        <translation>CD kaufen</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>Interpret - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>Album - </translation>
    </message>
    <message>
        <source>track - </source>
        <translation>Titel - </translation>
    </message>
    <message>
        <source>%1 - Velkari</source>
        <translation>%1 - Velkari</translation>
    </message>
    <message>
        <source>No station</source>
        <translation>Kein Sender</translation>
    </message>
    <message>
        <source>The forces of evil command you to click the OK button.</source>
        <translation>Die Mächte des Bösen befehlen Ihnen, auf OK zu klicken.</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>You must fill in all required fields to register.</source>
        <translation>Zum Registrieren müssen Sie alle Pflichtfelder ausfüllen.</translation>
    </message>
    <message>
        <source>That doesn&apos;t look like an email address.</source>
        <translation>Das sieht nicht wie eine E-Mail-Adresse aus.</translation>
    </message>
    <message>
        <source>The passwords you entered don&apos;t match.</source>
        <translation>Die eingegebenen Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>I&apos;m sorry, I&apos;ve got a dog called &quot;%1&quot; and that name is reserved for her.</source>
        <translation>Tut mir leid, ich habe eine Hündin namens „%1“, und der Name ist für sie reserviert.</translation>
    </message>
    <message>
        <source>The name field is required.</source>
        <translation>Das Feld Name muss ausgefüllt werden.</translation>
    </message>
    <message>
        <source>The station name has to be at least three characters long.</source>
        <translation>Der Sendername muss mindestens drei Zeichen lang sein.</translation>
    </message>
    <message>
        <source>The genre field is required.</source>
        <translation>Das Feld Genre muss ausgefüllt werden.</translation>
    </message>
    <message>
        <source>I&apos;m sorry, there&apos;s already a station called &apos;%1&apos;. Please pick a unique name</source>
        <translation>Tut mir leid, es gibt schon einen Sender namens „%1“. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Your connection speed has changed. This will be reflected in the next song you hear.</source>
        <translation>Ihre Verbindungsgeschwindigkeit hat sich geändert. Das gilt ab dem nächsten Titel, den Sie hören.</translation>
    </message>
    <message>
        <source>The player&apos;s skin picture is missing from this build.</source>
        <translation>Diesem Player fehlt das Bild seiner Oberfläche.</translation>
    </message>
    <message>
        <source>Can&apos;t read file! File name: %1</source>
        <translation>Die Datei kann nicht gelesen werden! Dateiname: %1</translation>
    </message>
    <message>
        <source>Unable to write playlist file.</source>
        <translation>Die Wiedergabeliste kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>No sound device could be opened. Velkari plays on without sound.</source>
        <translation>Es konnte kein Audiogerät geöffnet werden. Velkari spielt ohne Ton weiter.</translation>
    </message>
    <message>
        <source>Bad playlist.</source>
        <translation>Fehlerhafte Wiedergabeliste.</translation>
    </message>
    <message>
        <source>Error: wrong password.</source>
        <translation>Fehler: falsches Passwort.</translation>
    </message>
    <message>
        <source>You need to have at least %1 songs in your station before you can broadcast it.</source>
        <translation>Ihr Sender braucht mindestens %1 Titel, bevor Sie ihn senden können.</translation>
    </message>
    <message>
        <source> Right now you only have %1.</source>
        <translation> Im Moment sind es erst %1.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Velkari.</source>
        <translation>Sie sind nicht mit Velkari verbunden.</translation>
    </message>
    <message>
        <source>No track currently playing.</source>
        <translation>Gerade wird kein Titel gespielt.</translation>
    </message>
    <message>
        <source>No info on this artist</source>
        <translation>Keine Informationen zu diesem Interpreten</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before doing this.</source>
        <translation>Dafür müssen Sie mit Velkari verbunden sein.</translation>
    </message>
    <message>
        <source>You need more songs in MyStation before you can select it.</source>
        <translation>MyStation braucht mehr Titel, bevor Sie den Sender wählen können.</translation>
    </message>
    <message>
        <source>Not a valid station</source>
        <translation>Kein gültiger Sender</translation>
    </message>
    <message>
        <source>Too few stations!</source>
        <translation>Zu wenige Sender!</translation>
    </message>
    <message>
        <source>Music Files (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</source>
        <translation>Musikdateien (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</translation>
    </message>
    <message>
        <source>No ID3 tag information.</source>
        <translation>Keine ID3-Tag-Informationen.</translation>
    </message>
    <message>
        <source>An empty name cannot be played.</source>
        <translation>Ein leerer Name kann nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>Cannot play %1: only files and http, https or tcp addresses can be played.</source>
        <translation>%1 kann nicht abgespielt werden: nur Dateien und http-, https- oder tcp-Adressen lassen sich abspielen.</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such file.</source>
        <translation>%1 kann nicht geöffnet werden: Die Datei gibt es nicht.</translation>
    </message>
    <message>
        <source>Cannot open %1: it is not a file.</source>
        <translation>%1 kann nicht geöffnet werden: Das ist keine Datei.</translation>
    </message>
    <message>
        <source>Thank you for registering with Velkari, %1!</source>
        <translation>Danke für Ihre Registrierung bei Velkari, %1!</translation>
    </message>
    <message>
        <source>Good to have you back, %1</source>
        <translation>Schön, dass Sie wieder da sind, %1</translation>
    </message>
    <message>
        <source>Error on registration: somebody already has that name registered. Try picking another name.</source>
        <translation>Fehler bei der Registrierung: Dieser Name ist schon vergeben. Versuchen Sie einen anderen.</translation>
    </message>
    <message>
        <source>Error on registration: You&apos;ve used characters in your registartion form that aren&apos;t valid, like maybe quotation marks.</source>
        <translation>Fehler bei der Registrierung: Ihr Formular enthält ungültige Zeichen, vielleicht Anführungszeichen.</translation>
    </message>
    <message>
        <source>Error on registration: you&apos;re already registered.</source>
        <translation>Fehler bei der Registrierung: Sie sind schon registriert.</translation>
    </message>
    <message>
        <source>Error on registration: that&apos;s not your password.</source>
        <translation>Fehler bei der Registrierung: Das ist nicht Ihr Passwort.</translation>
    </message>
    <message>
        <source>Error on registration: nobody is registered under the name &apos;%1&apos;.</source>
        <translation>Fehler bei der Registrierung: Unter dem Namen „%1“ ist niemand registriert.</translation>
    </message>
    <message>
        <source>Error on registration. Please try again.</source>
        <translation>Fehler bei der Registrierung. Bitte versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>A new version of the Velkari player exists. Downloading the new version is strongly recommended.</source>
        <translation>Es gibt eine neue Version des Velkari-Players. Wir empfehlen dringend, sie herunterzuladen.</translation>
    </message>
    <message>
        <source>Your version of the Velkari player is outdated. Please download a new version.</source>
        <translation>Ihre Version des Velkari-Players ist veraltet. Bitte laden Sie eine neue Version herunter.</translation>
    </message>
    <message>
        <source>Can&apos;t create a socket: %1</source>
        <translation>Kein Socket möglich: %1</translation>
    </message>
    <message>
        <source>Can&apos;t connect socket: %1</source>
        <translation>Socket lässt sich nicht verbinden: %1</translation>
    </message>
    <message>
        <source>Connecting to Velkari . . .</source>
        <translation>Verbinde mit Velkari . . .</translation>
    </message>
    <message>
        <source>Reconnecting to Velkari in %1 s . . .</source>
        <translation>Neuer Verbindungsversuch in %1 s . . .</translation>
    </message>
    <message>
        <source>Not encrypted: no key was given for this service.</source>
        <translation>Nicht verschlüsselt: für diesen Dienst wurde kein Schlüssel angegeben.</translation>
    </message>
    <message>
        <source>The service&apos;s key does not match.</source>
        <translation>Der Schlüssel des Dienstes stimmt nicht.</translation>
    </message>
    <message>
        <source>Can&apos;t receive: %1</source>
        <translation>Empfang nicht möglich: %1</translation>
    </message>
    <message>
        <source>Can&apos;t send data: %1</source>
        <translation>Daten lassen sich nicht senden: %1</translation>
    </message>
    <message>
        <source>Unable to connect to Velkari!</source>
        <translation>Keine Verbindung zu Velkari!</translation>
    </message>
    <message>
        <source>Lost connection to Velkari!</source>
        <translation>Verbindung zu Velkari verloren!</translation>
    </message>
    <message>
        <source>You have lost your connection to Velkari, probably due to a flaky modem. Hang on. I&apos;m going to try and reconnect you.</source>
        <translation>Ihre Verbindung zu Velkari ist abgerissen, wohl wegen eines wackeligen Modems. Einen Moment, ich versuche, Sie wieder zu verbinden.</translation>
    </message>
    <message>
        <source>What do you think about %1? Give them a rating from one to five (five is best) and write a short review.</source>
        <translation>Was halten Sie von %1? Geben Sie eine Bewertung von eins bis fünf (fünf ist am besten) und schreiben Sie eine kurze Rezension.</translation>
    </message>
    <message>
        <source>You&apos;ve already added this song to Mystation!</source>
        <translation>Diesen Titel haben Sie schon zu MyStation hinzugefügt!</translation>
    </message>
    <message>
        <source>You can no longer listen to MyStation as it contains too few tracks.</source>
        <translation>MyStation lässt sich nicht mehr hören, weil zu wenige Titel darin sind.</translation>
    </message>
    <message>
        <source>Can&apos;t show artist info: there&apos;s no currently selected artist.</source>
        <translation>Keine Interpreteninfo: Gerade ist kein Interpret gewählt.</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before opening a user station.</source>
        <translation>Um einen Hörersender zu öffnen, müssen Sie mit Velkari verbunden sein.</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>Interpret - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>Album - </translation>
    </message>
    <message>
        <source>year - </source>
        <translation>Jahr - </translation>
    </message>
    <message>
        <source>title - </source>
        <translation>Titel - </translation>
    </message>
    <message>
        <source>genre - </source>
        <translation>Genre - </translation>
    </message>
    <message>
        <source>comment - </source>
        <translation>Kommentar - </translation>
    </message>
    <message>
        <source>Skipped %1:</source>
        <translation>%1 übersprungen:</translation>
    </message>
</context>
<context>
    <name>velkari::BroadcastDialog</name>
    <message>
        <source>Broadcast MyStation</source>
        <translation>MyStation senden</translation>
    </message>
    <message>
        <source>Share the station you&apos;ve created with the rest of Velkari. First click the &quot;Make MyStation available&quot; box. Then pick a name, a genre, and optionally a comment, and your station goes live over the Velkari network.</source>
        <translation>Teilen Sie Ihren eigenen Sender mit allen bei Velkari. Kreuzen Sie zuerst „MyStation verfügbar machen“ an. Wählen Sie dann einen Namen, ein Genre und nach Wunsch einen Kommentar, und Ihr Sender geht im Velkari-Netz auf Sendung.</translation>
    </message>
    <message>
        <source>Make MyStation available to other Velkari listeners</source>
        <translation>MyStation für andere Velkari-Hörer verfügbar machen</translation>
    </message>
    <message>
        <source>Station Name</source>
        <translation>Sendername</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkari::CAboutDialog</name>
    <message>
        <source>About Velkari</source>
        <translation>Über Velkari</translation>
    </message>
    <message>
        <source>Velkari internet radio for Linux</source>
        <translation>Velkari-Internetradio für Linux</translation>
    </message>
    <message>
        <source>Player, skin and service written by the Velkari team.</source>
        <translation>Player, Oberfläche und Dienst vom Velkari-Team.</translation>
    </message>
    <message>
        <source>Player Version 0.8</source>
        <translation>Player-Version 0.8</translation>
    </message>
    <message>
        <source>MPEG audio decoding by libmpg123 from the mpg123 project (mpg123.org), used under the GNU Lesser General Public License 2.1.</source>
        <translation>MPEG-Audio-Dekodierung durch libmpg123 aus dem mpg123-Projekt (mpg123.org), verwendet unter der GNU Lesser General Public License 2.1.</translation>
    </message>
</context>
<context>
    <name>velkari::CEqualizerDialog</name>
    <message>
        <source>Equalizer</source>
        <translation>Equalizer</translation>
    </message>
    <message>
        <source>Enable EQ</source>
        <translation>EQ einschalten</translation>
    </message>
</context>
<context>
    <name>velkari::CNoticeDialog</name>
    <message>
        <source>Yo</source>
        <translation>Hallo</translation>
    </message>
</context>
<context>
    <name>velkari::CPlaylistDialog</name>
    <message>
        <source>Playlist Files (*.m3u)</source>
        <translation>Wiedergabelisten (*.m3u)</translation>
    </message>
    <message>
        <source>MPEG Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>MPEG-Dateien (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>Open Playlist</source>
        <translation>Wiedergabeliste öffnen</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Save Playlist</source>
        <translation>Wiedergabeliste speichern</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Wiedergabeliste</translation>
    </message>
    <message>
        <source>Here you can create or open a playlist for your MP3 files. Double-click on a file to play it.</source>
        <translation>Hier erstellen oder öffnen Sie eine Wiedergabeliste für Ihre MP3-Dateien. Doppelklicken Sie auf eine Datei, um sie abzuspielen.</translation>
    </message>
    <message>
        <source>Open Playlist...</source>
        <translation>Wiedergabeliste öffnen...</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save Playlist...</source>
        <translation>Wiedergabeliste speichern...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Add Files...</source>
        <translation>Dateien hinzufügen...</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Dazu</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Mischen</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>velkari::CPrefSheet</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Velkari</source>
        <translation>Velkari</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkari::CPropGeneral</name>
    <message>
        <source>Autoconnect on startup</source>
        <translation>Beim Start automatisch verbinden</translation>
    </message>
    <message>
        <source>Window always on top</source>
        <translation>Fenster immer im Vordergrund</translation>
    </message>
    <message>
        <source>Automatically save playlist changes</source>
        <translation>Änderungen der Wiedergabeliste automatisch speichern</translation>
    </message>
    <message>
        <source>High contrast display</source>
        <translation>Anzeige mit hohem Kontrast</translation>
    </message>
    <message>
        <source>Loudness of local files (ReplayGain)</source>
        <translation>Lautstärke lokaler Dateien (ReplayGain)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Track gain</source>
        <translation>Titelverstärkung</translation>
    </message>
    <message>
        <source>Album gain</source>
        <translation>Albumverstärkung</translation>
    </message>
    <message>
        <source>Pre-amp</source>
        <translation>Vorverstärkung</translation>
    </message>
</context>
<context>
    <name>velkari::CPropPersonal</name>
    <message>
        <source>Connection Speed</source>
        <translation>Verbindungsgeschwindigkeit</translation>
    </message>
    <message>
        <source>Song Ratings</source>
        <translation>Bewertungen der Titel</translation>
    </message>
    <message>
        <source>Follow your ratings</source>
        <translation>Ihren Bewertungen folgen</translation>
    </message>
    <message>
        <source>Follow producer&apos;s ratings</source>
        <translation>Den Bewertungen des Produzenten folgen</translation>
    </message>
    <message>
        <source>Follow Velkari listeners&apos; ratings</source>
        <translation>Den Bewertungen der Velkari-Hörer folgen</translation>
    </message>
</context>
<context>
    <name>velkari::CSavePromptDialog</name>
    <message>
        <source>Save Playlist?</source>
        <translation>Wiedergabeliste speichern?</translation>
    </message>
    <message>
        <source>Do you want to save your playlist?</source>
        <translation>Möchten Sie Ihre Wiedergabeliste speichern?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>velkari::CStationListBox</name>
    <message>
        <source>Enter listens to the station; Control+1 to Control+5 put it on a preset.</source>
        <translation>Eingabe spielt den Sender; Strg+1 bis Strg+5 legen ihn auf einen Senderspeicher.</translation>
    </message>
</context>
<context>
    <name>velkari::CStationsWindow</name>
    <message>
        <source>Velkari Stations</source>
        <translation>Velkari-Sender</translation>
    </message>
    <message>
        <source>Double-click on a station to listen to it. To change your presets, drag the stations from the right onto the presets on the left.</source>
        <translation>Doppelklicken Sie auf einen Sender, um ihn zu hören. Um Ihre Senderspeicher zu ändern, ziehen Sie Sender von rechts auf die Speicher links.</translation>
    </message>
    <message>
        <source>Open User Station...</source>
        <translation>Hörersender öffnen...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>velkari::CUrlDialog</name>
    <message>
        <source>Enter URL</source>
        <translation>URL eingeben</translation>
    </message>
    <message>
        <source>Enter the address of an MPEG audio file, for example
%1music/sample.mp3

To listen to a Shoutcast or Icecast streaming server, use tcp:// in place of http:// in its address.</source>
        <translation>Geben Sie die Adresse einer MPEG-Audiodatei ein, zum Beispiel
%1music/sample.mp3

Um einen Shoutcast- oder Icecast-Streamingserver zu hören, schreiben Sie tcp:// statt http:// in seine Adresse.</translation>
    </message>
    <message>
        <source>MPEG Audio Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>MPEG-Audiodateien (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>velkari::ExistingUserDialog</name>
    <message>
        <source>Confirm Registration</source>
        <translation>Registrierung bestätigen</translation>
    </message>
    <message>
        <source>If you already registered, just type in your name and password here.</source>
        <translation>Wenn Sie schon registriert sind, geben Sie hier einfach Ihren Namen und Ihr Passwort ein.</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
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
        <translation>Derzeit können Titel aus Ihrem persönlichen Sender nur entfernt werden. Hinweis: MyStation spielt die Titel in zufälliger Reihenfolge, daher lässt sich diese Liste nicht sortieren.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>velkari::NewPlayerDialog</name>
    <message>
        <source>New Player Available</source>
        <translation>Neuer Player verfügbar</translation>
    </message>
    <message>
        <source>Download Now!</source>
        <translation>Jetzt herunterladen!</translation>
    </message>
</context>
<context>
    <name>velkari::OpenUserStationDialog</name>
    <message>
        <source>Open Public Station</source>
        <translation>Öffentlichen Sender öffnen</translation>
    </message>
    <message>
        <source>Type in the name of a user&apos;s broadcasted station:</source>
        <translation>Geben Sie den Namen eines gesendeten Hörersenders ein:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>velkari::PasswordDialog</name>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Please enter your password</source>
        <translation>Bitte geben Sie Ihr Passwort ein</translation>
    </message>
</context>
<context>
    <name>velkari::RegistrationDialog</name>
    <message>
        <source>User Name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Alter</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geschlecht</translation>
    </message>
    <message>
        <source>Zipcode</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Connection Speed</source>
        <translation>Verbindungsgeschwindigkeit</translation>
    </message>
    <message>
        <source>Favorite Music</source>
        <translation>Lieblingsmusik</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Retype Password</source>
        <translation>Passwort wiederholen</translation>
    </message>
    <message>
        <source>Receive mailings</source>
        <translation>Rundschreiben erhalten</translation>
    </message>
    <message>
        <source>Selecting &quot;Receive Mailings&quot; will add you to the Velkari mailing list. Note: Velkari never gives out personal information or email addresses.</source>
        <translation>Mit „Rundschreiben erhalten“ kommen Sie auf die Velkari-Mailingliste. Hinweis: Velkari gibt niemals persönliche Daten oder E-Mail-Adressen weiter.</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>I&apos;m Already Registered!</source>
        <translation>Ich bin schon registriert!</translation>
    </message>
</context>
<context>
    <name>velkari::ReviewDialog</name>
    <message>
        <source>Review Artist</source>
        <translation>Interpret rezensieren</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Betreff</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Rezension</translation>
    </message>
    <message>
        <source>Post Review</source>
        <translation>Rezension senden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
