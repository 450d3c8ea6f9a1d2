<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>Face</name>
    <message>
        <source>%1 remaining</source>
        <translation>%1 restantes</translation>
    </message>
    <message>
        <source>%1 played</source>
        <translation>%1 écoulées</translation>
    </message>
    <message>
        <source>setwnpos failed</source>
        <translation>La fenêtre n&apos;a pas pu être déplacée (setwnpos).</translation>
    </message>
    <message>
        <source>setwnrgn failed</source>
        <translation>La forme de la fenêtre n&apos;a pas pu être définie (setwnrgn).</translation>
    </message>
    <message>
        <source>Open Mpeg3 file</source>
        <translation>Ouvrir un fichier MP3</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêt</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Velkari Web Site</source>
        <translation>Site web de Velkari</translation>
    </message>
    <message>
        <source>Connect to Velkari</source>
        <translation>Se connecter à Velkari</translation>
    </message>
    <message>
        <source>Count Up/Down</source>
        <translation>Temps écoulé/restant</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>Égaliseur</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Toggle Stay On Top</source>
        <translation>Toujours au premier plan (oui/non)</translation>
    </message>
    <message>
        <source>MP3 Playlist</source>
        <translation>Liste de lecture MP3</translation>
    </message>
    <message>
        <source>Available Stations</source>
        <translation>Stations disponibles</translation>
    </message>
    <message>
        <source>Click to access MP3 file controls</source>
        <translation>Cliquez pour accéder aux commandes des fichiers MP3</translation>
    </message>
    <message>
        <source>Click to visit Velkari sponsor</source>
        <translation>Cliquez pour visiter le sponsor de Velkari</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Stay on top</source>
        <translation>Toujours au premier plan</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Pochette</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Morceau</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Temps</translation>
    </message>
    <message>
        <source>MyStation</source>
        <translation>MyStation</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Artiste</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Noter</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Liste de lecture</translation>
    </message>
    <message>
        <source>MP3 file controls</source>
        <translation>Commandes des fichiers MP3</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>Sponsor banner</source>
        <translation>Bannière du sponsor</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>&amp;Stations...	S</source>
        <translation>&amp;Stations...	S</translation>
    </message>
    <message>
        <source>Open &amp;URL...	Ctrl+L</source>
        <translation>Ouvrir une &amp;URL...	Ctrl+L</translation>
    </message>
    <message>
        <source>Open &amp;File...	Ctrl+O</source>
        <translation>Ouvrir un &amp;fichier...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Connect to Velkari	Ctrl+C</source>
        <translation>Se &amp;connecter à Velkari	Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Disconnect	Ctrl+D</source>
        <translation>Se &amp;déconnecter	Ctrl+D</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>&amp;Quitter	Ctrl+Q</translation>
    </message>
    <message>
        <source>Review Artist...</source>
        <translation>Critiquer l&apos;artiste...</translation>
    </message>
    <message>
        <source>Read reviews...</source>
        <translation>Lire les critiques...</translation>
    </message>
    <message>
        <source>Add track to Mystation</source>
        <translation>Ajouter le morceau à MyStation</translation>
    </message>
    <message>
        <source>Edit Mystation...</source>
        <translation>Modifier MyStation...</translation>
    </message>
    <message>
        <source>Broadcast Mystation...</source>
        <translation>Diffuser MyStation...</translation>
    </message>
    <message>
        <source>The Velkari player is designed to run in 16-bit color (65536 colors) or greater. Please go to Settings-&gt;Control Panels-&gt;Display-&gt;Settings and change your color depth for optimal viewing pleasure.</source>
        <translation>Le lecteur Velkari est conçu pour fonctionner en couleurs 16 bits (65536 couleurs) ou plus. Choisissez une profondeur de couleur plus grande dans les réglages d&apos;affichage de votre bureau pour un meilleur rendu.</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>Présélection %1</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Liner picture</source>
        <translation>Image du livret</translation>
    </message>
    <message>
        <source>&amp;Move</source>
        <translation>&amp;Déplacer</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>&amp;Réduire</translation>
    </message>
    <message>
        <source>&amp;About player...</source>
        <translation>À &amp;propos du lecteur...</translation>
    </message>
    <message>
        <source>Error allocating timer.</source>
        <translation>Impossible de créer le minuteur.</translation>
    </message>
    <message>
        <source>Buy CD</source>
        <translation>Acheter le CD</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>artiste - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>album - </translation>
    </message>
    <message>
        <source>track - </source>
        <translation>morceau - </translation>
    </message>
    <message>
        <source>%1 - Velkari</source>
        <translation>%1 - Velkari</translation>
    </message>
    <message>
        <source>No station</source>
        <translation>Aucune station</translation>
    </message>
    <message>
        <source>The forces of evil command you to click the OK button.</source>
        <translation>Les forces du mal vous ordonnent de cliquer sur OK.</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>You must fill in all required fields to register.</source>
        <translation>Vous devez remplir tous les champs obligatoires pour vous inscrire.</translation>
    </message>
    <message>
        <source>That doesn&apos;t look like an email address.</source>
        <translation>Cela ne ressemble pas à une adresse électronique.</translation>
    </message>
    <message>
        <source>The passwords you entered don&apos;t match.</source>
        <translation>Les mots de passe saisis ne correspondent pas.</translation>
    </message>
    <message>
        <source>I&apos;m sorry, I&apos;ve got a dog called &quot;%1&quot; and that name is reserved for her.</source>
        <translation>Désolé, j&apos;ai une chienne qui s&apos;appelle « %1 » et ce nom lui est réservé.</translation>
    </message>
    <message>
        <source>The name field is required.</source>
        <translation>Le champ du nom est obligatoire.</translation>
    </message>
    <message>
        <source>The station name has to be at least three characters long.</source>
        <translation>Le nom de la station doit comporter au moins trois caractères.</translation>
    </message>
    <message>
        <source>The genre field is required.</source>
        <translation>Le champ du genre est obligatoire.</translation>
    </message>
    <message>
        <source>I&apos;m sorry, there&apos;s already a station called &apos;%1&apos;. Please pick a unique name</source>
        <translation>Désolé, il existe déjà une station nommée « %1 ». Choisissez un autre nom.</translation>
    </message>
    <message>
        <source>Your connection speed has changed. This will be reflected in the next song you hear.</source>
        <translation>Votre vitesse de connexion a changé. Cela prendra effet au prochain morceau que vous écouterez.</translation>
    </message>
    <message>
        <source>The player&apos;s skin picture is missing from this build.</source>
        <translation>L&apos;image de l&apos;habillage du lecteur manque dans cette version.</translation>
    </message>
    <message>
        <source>Can&apos;t read file! File name: %1</source>
        <translation>Impossible de lire le fichier ! Nom du fichier : %1</translation>
    </message>
    <message>
        <source>Unable to write playlist file.</source>
        <translation>Impossible d&apos;écrire le fichier de la liste de lecture.</translation>
    </message>
    <message>
        <source>No sound device could be opened. Velkari plays on without sound.</source>
        <translation>Aucun périphérique audio n&apos;a pu être ouvert. Velkari continue sans le son.</translation>
    </message>
    <message>
        <source>Bad playlist.</source>
        <translation>Liste de lecture incorrecte.</translation>
    </message>
    <message>
        <source>Error: wrong password.</source>
        <translation>Erreur : mot de passe incorrect.</translation>
    </message>
    <message>
        <source>You need to have at least %1 songs in your station before you can broadcast it.</source>
        <translation>Votre station doit compter au moins %1 morceaux avant de pouvoir être diffusée.</translation>
    </message>
    <message>
        <source> Right now you only have %1.</source>
        <translation> Pour l&apos;instant, vous n&apos;en avez que %1.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Velkari.</source>
        <translation>Vous n&apos;êtes pas connecté à Velkari.</translation>
    </message>
    <message>
        <source>No track currently playing.</source>
        <translation>Aucun morceau en cours de lecture.</translation>
    </message>
    <message>
        <source>No info on this artist</source>
        <translation>Pas d&apos;informations sur cet artiste</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before doing this.</source>
        <translation>Vous devez être connecté à Velkari pour faire cela.</translation>
    </message>
    <message>
        <source>You need more songs in MyStation before you can select it.</source>
        <translation>MyStation doit contenir plus de morceaux avant de pouvoir être choisie.</translation>
    </message>
    <message>
        <source>Not a valid station</source>
        <translation>Ce n&apos;est pas une station valide</translation>
    </message>
    <message>
        <source>Too few stations!</source>
        <translation>Trop peu de stations !</translation>
    </message>
    <message>
        <source>Music Files (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</source>
        <translation>Fichiers musicaux (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</translation>
    </message>
    <message>
        <source>No ID3 tag information.</source>
        <translation>Aucune information d&apos;étiquette ID3.</translation>
    </message>
    <message>
        <source>An empty name cannot be played.</source>
        <translation>Un nom vide ne peut pas être lu.</translation>
    </message>
    <message>
        <source>Cannot play %1: only files and http, https or tcp addresses can be played.</source>
        <translation>Impossible de lire %1 : seuls les fichiers et les adresses http, https ou tcp peuvent être lus.</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such file.</source>
        <translation>Impossible d&apos;ouvrir %1 : ce fichier n&apos;existe pas.</translation>
    </message>
    <message>
        <source>Cannot open %1: it is not a file.</source>
        <translation>Impossible d&apos;ouvrir %1 : ce n&apos;est pas un fichier.</translation>
    </message>
    <message>
        <source>Thank you for registering with Velkari, %1!</source>
        <translation>Merci de vous être inscrit à Velkari, %1 !</translation>
    </message>
    <message>
        <source>Good to have you back, %1</source>
        <translation>Content de vous revoir, %1</translation>
    </message>
    <message>
        <source>Error on registration: somebody already has that name registered. Try picking another name.</source>
        <translation>Erreur d&apos;inscription : ce nom est déjà pris. Essayez-en un autre.</translation>
    </message>
    <message>
        <source>Error on registration: You&apos;ve used characters in your registartion form that aren&apos;t valid, like maybe quotation marks.</source>
        <translation>Erreur d&apos;inscription : votre formulaire contient des caractères non valides, peut-être des guillemets.</translation>
    </message>
    <message>
        <source>Error on registration: you&apos;re already registered.</source>
        <translation>Erreur d&apos;inscription : vous êtes déjà inscrit.</translation>
    </message>
    <message>
        <source>Error on registration: that&apos;s not your password.</source>
        <translation>Erreur d&apos;inscription : ce n&apos;est pas votre mot de passe.</translation>
    </message>
    <message>
        <source>Error on registration: nobody is registered under the name &apos;%1&apos;.</source>
        <translation>Erreur d&apos;inscription : personne n&apos;est inscrit sous le nom « %1 ».</translation>
    </message>
    <message>
        <source>Error on registration. Please try again.</source>
        <translation>Erreur d&apos;inscription. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>A new version of the Velkari player exists. Downloading the new version is strongly recommended.</source>
        <translation>Une nouvelle version du lecteur Velkari existe. Il est vivement conseillé de la télécharger.</translation>
    </message>
    <message>
        <source>Your version of the Velkari player is outdated. Please download a new version.</source>
        <translation>Votre version du lecteur Velkari est périmée. Veuillez télécharger une nouvelle version.</translation>
    </message>
    <message>
        <source>Can&apos;t create a socket: %1</source>
        <translation>Impossible de créer un socket : %1</translation>
    </message>
    <message>
        <source>Can&apos;t connect socket: %1</source>
        <translation>Impossible de connecter le socket : %1</translation>
    </message>
    <message>
        <source>Connecting to Velkari . . .</source>
        <translation>Connexion à Velkari . . .</translation>
    </message>
    <message>
        <source>Reconnecting to Velkari in %1 s . . .</source>
        <translation>Reconnexion à Velkari dans %1 s . . .</translation>
    </message>
    <message>
        <source>Not encrypted: no key was given for this service.</source>
        <translation>Non chiffré : aucune clé n&apos;a été donnée pour ce service.</translation>
    </message>
    <message>
        <source>The service&apos;s key does not match.</source>
        <translation>La clé du service ne correspond pas.</translation>
    </message>
    <message>
        <source>Can&apos;t receive: %1</source>
        <translation>Réception impossible : %1</translation>
    </message>
    <message>
        <source>Can&apos;t send data: %1</source>
        <translation>Impossible d&apos;envoyer les données : %1</translation>
    </message>
    <message>
        <source>Unable to connect to Velkari!</source>
        <translation>Connexion à Velkari impossible !</translation>
    </message>
    <message>
        <source>Lost connection to Velkari!</source>
        <translation>Connexion à Velkari perdue !</translation>
    </message>
    <message>
        <source>You have lost your connection to Velkari, probably due to a flaky modem. Hang on. I&apos;m going to try and reconnect you.</source>
        <translation>Vous avez perdu la connexion à Velkari, sans doute à cause d&apos;un modem capricieux. Patientez, je vais essayer de vous reconnecter.</translation>
    </message>
    <message>
        <source>What do you think about %1? Give them a rating from one to five (five is best) and write a short review.</source>
        <translation>Que pensez-vous de %1 ? Donnez une note de un à cinq (cinq étant la meilleure) et écrivez une courte critique.</translation>
    </message>
    <message>
        <source>You&apos;ve already added this song to Mystation!</source>
        <translation>Vous avez déjà ajouté ce morceau à MyStation !</translation>
    </message>
    <message>
        <source>You can no longer listen to MyStation as it contains too few tracks.</source>
        <translation>Vous ne pouvez plus écouter MyStation : elle contient trop peu de morceaux.</translation>
    </message>
    <message>
        <source>Can&apos;t show artist info: there&apos;s no currently selected artist.</source>
        <translation>Impossible d&apos;afficher les informations : aucun artiste n&apos;est sélectionné.</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before opening a user station.</source>
        <translation>Vous devez être connecté à Velkari pour ouvrir une station d&apos;auditeur.</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>artiste - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>album - </translation>
    </message>
    <message>
        <source>year - </source>
        <translation>année - </translation>
    </message>
    <message>
        <source>title - </source>
        <translation>titre - </translation>
    </message>
    <message>
        <source>genre - </source>
        <translation>genre - </translation>
    </message>
    <message>
        <source>comment - </source>
        <translation>commentaire - </translation>
    </message>
    <message>
        <source>Skipped %1:</source>
        <translation>%1 ignoré :</translation>
    </message>
</context>
<context>
    <name>velkari::BroadcastDialog</name>
    <message>
        <source>Broadcast MyStation</source>
        <translation>Diffuser MyStation</translation>
    </message>
    <message>
        <source>Share the station you&apos;ve created with the rest of Velkari. First click the &quot;Make MyStation available&quot; box. Then pick a name, a genre, and optionally a comment, and your station goes live over the Velkari network.</source>
        <translation>Partagez la station que vous avez créée avec tout Velkari. Cochez d&apos;abord la case « Rendre MyStation disponible ». Choisissez ensuite un nom, un genre et, si vous le voulez, un commentaire : votre station est alors diffusée sur le réseau Velkari.</translation>
    </message>
    <message>
        <source>Make MyStation available to other Velkari listeners</source>
        <translation>Rendre MyStation disponible aux autres auditeurs de Velkari</translation>
    </message>
    <message>
        <source>Station Name</source>
        <translation>Nom de la station</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>Genre</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Commentaires</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>velkari::CAboutDialog</name>
    <message>
        <source>About Velkari</source>
        <translation>À propos de Velkari</translation>
    </message>
    <message>
        <source>Velkari internet radio for Linux</source>
        <translation>La radio internet Velkari pour Linux</translation>
    </message>
    <message>
        <source>Player, skin and service written by the Velkari team.</source>
        <translation>Lecteur, habillage et service écrits par l&apos;équipe Velkari.</translation>
    </message>
    <message>
        <source>Player Version 0.8</source>
        <translation>Lecteur version 0.8</translation>
    </message>
    <message>
        <source>MPEG audio decoding by libmpg123 from the mpg123 project (mpg123.org), used under the GNU Lesser General Public License 2.1.</source>
        <translation>Décodage audio MPEG par libmpg123 du projet mpg123 (mpg123.org), utilisée selon la GNU Lesser General Public License 2.1.</translation>
    </message>
</context>
<context>
    <name>velkari::CEqualizerDialog</name>
    <message>
        <source>Equalizer</source>
        <translation>Égaliseur</translation>
    </message>
    <message>
        <source>Enable EQ</source>
        <translation>Activer l&apos;égaliseur</translation>
    </message>
</context>
<context>
    <name>velkari::CNoticeDialog</name>
    <message>
        <source>Yo</source>
        <translation>Hé</translation>
    </message>
</context>
<context>
    <name>velkari::CPlaylistDialog</name>
    <message>
        <source>Playlist Files (*.m3u)</source>
        <translation>Listes de lecture (*.m3u)</translation>
    </message>
    <message>
        <source>MPEG Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>Fichiers MPEG (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>Open Playlist</source>
        <translation>Ouvrir une liste de lecture</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>Ajouter des fichiers</translation>
    </message>
    <message>
        <source>Save Playlist</source>
        <translation>Enregistrer la liste de lecture</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Liste de lecture</translation>
    </message>
    <message>
        <source>Here you can create or open a playlist for your MP3 files. Double-click on a file to play it.</source>
        <translation>Créez ou ouvrez ici une liste de lecture pour vos fichiers MP3. Double-cliquez sur un fichier pour le lire.</translation>
    </message>
    <message>
        <source>Open Playlist...</source>
        <translation>Ouvrir une liste de lecture...</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Save Playlist...</source>
        <translation>Enregistrer la liste de lecture...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enreg.</translation>
    </message>
    <message>
        <source>Add Files...</source>
        <translation>Ajouter des fichiers...</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Suppr.</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Mélanger</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Monter</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>velkari::CPrefSheet</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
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
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>velkari::CPropGeneral</name>
    <message>
        <source>Autoconnect on startup</source>
        <translation>Se connecter automatiquement au démarrage</translation>
    </message>
    <message>
        <source>Window always on top</source>
        <translation>Fenêtre toujours au premier plan</translation>
    </message>
    <message>
        <source>Automatically save playlist changes</source>
        <translation>Enregistrer automatiquement les modifications de la liste de lecture</translation>
    </message>
    <message>
        <source>High contrast display</source>
        <translation>Affichage à contraste élevé</translation>
    </message>
    <message>
        <source>Loudness of local files (ReplayGain)</source>
        <translation>Volume des fichiers locaux (ReplayGain)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Track gain</source>
        <translation>Gain par morceau</translation>
    </message>
    <message>
        <source>Album gain</source>
        <translation>Gain par album</translation>
    </message>
    <message>
        <source>Pre-amp</source>
        <translation>Préampli</translation>
    </message>
</context>
<context>
    <name>velkari::CPropPersonal</name>
    <message>
        <source>Connection Speed</source>
        <translation>Vitesse de connexion</translation>
    </message>
    <message>
        <source>Song Ratings</source>
        <translation>Notes des morceaux</translation>
    </message>
    <message>
        <source>Follow your ratings</source>
        <translation>Suivre vos notes</translation>
    </message>
    <message>
        <source>Follow producer&apos;s ratings</source>
        <translation>Suivre les notes du producteur</translation>
    </message>
    <message>
        <source>Follow Velkari listeners&apos; ratings</source>
        <translation>Suivre les notes des auditeurs de Velkari</translation>
    </message>
</context>
<context>
    <name>velkari::CSavePromptDialog</name>
    <message>
        <source>Save Playlist?</source>
        <translation>Enregistrer la liste de lecture ?</translation>
    </message>
    <message>
        <source>Do you want to save your playlist?</source>
        <translation>Voulez-vous enregistrer votre liste de lecture ?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
</context>
<context>
    <name>velkari::CStationListBox</name>
    <message>
        <source>Enter listens to the station; Control+1 to Control+5 put it on a preset.</source>
        <translation>Entrée écoute la station ; Ctrl+1 à Ctrl+5 la mettent sur une présélection.</translation>
    </message>
</context>
<context>
    <name>velkari::CStationsWindow</name>
    <message>
        <source>Velkari Stations</source>
        <translation>Stations Velkari</translation>
    </message>
    <message>
        <source>Double-click on a station to listen to it. To change your presets, drag the stations from the right onto the presets on the left.</source>
        <translation>Double-cliquez sur une station pour l&apos;écouter. Pour changer vos présélections, faites glisser les stations de droite sur les présélections de gauche.</translation>
    </message>
    <message>
        <source>Open User Station...</source>
        <translation>Ouvrir une station d&apos;auditeur...</translation>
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
        <translation>Saisir l&apos;URL</translation>
    </message>
    <message>
        <source>Enter the address of an MPEG audio file, for example
%1music/sample.mp3

To listen to a Shoutcast or Icecast streaming server, use tcp:// in place of http:// in its address.</source>
        <translation>Saisissez l&apos;adresse d&apos;un fichier audio MPEG, par exemple
%1music/sample.mp3

Pour écouter un serveur de diffusion Shoutcast ou Icecast, mettez tcp:// à la place de http:// dans son adresse.</translation>
    </message>
    <message>
        <source>MPEG Audio Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>Fichiers audio MPEG (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
</context>
<context>
    <name>velkari::ExistingUserDialog</name>
    <message>
        <source>Confirm Registration</source>
        <translation>Confirmer l&apos;inscription</translation>
    </message>
    <message>
        <source>If you already registered, just type in your name and password here.</source>
        <translation>Si vous êtes déjà inscrit, saisissez simplement ici votre nom et votre mot de passe.</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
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
        <translation>Pour l&apos;instant, on ne peut que retirer des morceaux de votre station personnelle. Remarque : MyStation joue les morceaux au hasard, cette liste ne peut donc pas être triée.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Nouveau lecteur disponible</translation>
    </message>
    <message>
        <source>Download Now!</source>
        <translation>Télécharger maintenant !</translation>
    </message>
</context>
<context>
    <name>velkari::OpenUserStationDialog</name>
    <message>
        <source>Open Public Station</source>
        <translation>Ouvrir une station publique</translation>
    </message>
    <message>
        <source>Type in the name of a user&apos;s broadcasted station:</source>
        <translation>Saisissez le nom de la station diffusée d&apos;un auditeur :</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>velkari::PasswordDialog</name>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Please enter your password</source>
        <translation>Veuillez saisir votre mot de passe</translation>
    </message>
</context>
<context>
    <name>velkari::RegistrationDialog</name>
    <message>
        <source>User Name</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Courriel</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Âge</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Sexe</translation>
    </message>
    <message>
        <source>Zipcode</source>
        <translation>Code postal</translation>
    </message>
    <message>
        <source>Connection Speed</source>
        <translation>Vitesse de connexion</translation>
    </message>
    <message>
        <source>Favorite Music</source>
        <translation>Musique préférée</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Retype Password</source>
        <translation>Confirmer le mot de passe</translation>
    </message>
    <message>
        <source>Receive mailings</source>
        <translation>Recevoir les envois</translation>
    </message>
    <message>
        <source>Selecting &quot;Receive Mailings&quot; will add you to the Velkari mailing list. Note: Velkari never gives out personal information or email addresses.</source>
        <translation>Avec « Recevoir les envois », vous serez inscrit à la liste de diffusion de Velkari. Remarque : Velkari ne communique jamais d&apos;informations personnelles ni d&apos;adresses électroniques.</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>S&apos;inscrire</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>I&apos;m Already Registered!</source>
        <translation>Je suis déjà inscrit !</translation>
    </message>
</context>
<context>
    <name>velkari::ReviewDialog</name>
    <message>
        <source>Review Artist</source>
        <translation>Critiquer l&apos;artiste</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Sujet</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Critique</translation>
    </message>
    <message>
        <source>Post Review</source>
        <translation>Publier la critique</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
</TS>
