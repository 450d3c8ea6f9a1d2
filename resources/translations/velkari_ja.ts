<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>Face</name>
    <message>
        <source>%1 remaining</source>
        <translation>残り %1</translation>
    </message>
    <message>
        <source>%1 played</source>
        <translation>%1 経過</translation>
    </message>
    <message>
        <source>setwnpos failed</source>
        <translation>ウィンドウを移動できませんでした (setwnpos)。</translation>
    </message>
    <message>
        <source>setwnrgn failed</source>
        <translation>ウィンドウの形を設定できませんでした (setwnrgn)。</translation>
    </message>
    <message>
        <source>Open Mpeg3 file</source>
        <translation>MP3 ファイルを開く</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Velkari Web Site</source>
        <translation>Velkari ウェブサイト</translation>
    </message>
    <message>
        <source>Connect to Velkari</source>
        <translation>Velkari に接続</translation>
    </message>
    <message>
        <source>Count Up/Down</source>
        <translation>経過/残り時間の切り替え</translation>
    </message>
    <message>
        <source>Equalizer</source>
        <translation>イコライザー</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Toggle Stay On Top</source>
        <translation>常に手前に表示 (オン/オフ)</translation>
    </message>
    <message>
        <source>MP3 Playlist</source>
        <translation>MP3 プレイリスト</translation>
    </message>
    <message>
        <source>Available Stations</source>
        <translation>利用できる局</translation>
    </message>
    <message>
        <source>Click to access MP3 file controls</source>
        <translation>クリックすると MP3 ファイルの操作ボタンが開きます</translation>
    </message>
    <message>
        <source>Click to visit Velkari sponsor</source>
        <translation>クリックすると Velkari のスポンサーを表示します</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>メニュー</translation>
    </message>
    <message>
        <source>Stay on top</source>
        <translation>常に手前に表示</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>ジャケット</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>曲</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>メッセージ</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>MyStation</source>
        <translation>MyStation</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>アーティスト</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>評価</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>局</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>プレイリスト</translation>
    </message>
    <message>
        <source>MP3 file controls</source>
        <translation>MP3 ファイルの操作</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>ファイルを開く</translation>
    </message>
    <message>
        <source>Sponsor banner</source>
        <translation>スポンサーバナー</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>オプション(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Stations...	S</source>
        <translation>局(&amp;S)...	S</translation>
    </message>
    <message>
        <source>Open &amp;URL...	Ctrl+L</source>
        <translation>URL を開く(&amp;U)...	Ctrl+L</translation>
    </message>
    <message>
        <source>Open &amp;File...	Ctrl+O</source>
        <translation>ファイルを開く(&amp;F)...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Connect to Velkari	Ctrl+C</source>
        <translation>Velkari に接続(&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Disconnect	Ctrl+D</source>
        <translation>切断(&amp;D)	Ctrl+D</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>終了(&amp;X)	Ctrl+Q</translation>
    </message>
    <message>
        <source>Review Artist...</source>
        <translation>アーティストのレビューを書く...</translation>
    </message>
    <message>
        <source>Read reviews...</source>
        <translation>レビューを読む...</translation>
    </message>
    <message>
        <source>Add track to Mystation</source>
        <translation>曲を MyStation に追加</translation>
    </message>
    <message>
        <source>Edit Mystation...</source>
        <translation>MyStation を編集...</translation>
    </message>
    <message>
        <source>Broadcast Mystation...</source>
        <translation>MyStation を放送...</translation>
    </message>
    <message>
        <source>The Velkari player is designed to run in 16-bit color (65536 colors) or greater. Please go to Settings-&gt;Control Panels-&gt;Display-&gt;Settings and change your color depth for optimal viewing pleasure.</source>
        <translation>Velkari プレーヤーは 16 ビットカラー (65536 色) 以上で使うように作られています。最適な表示のため、デスクトップの画面設定で色数を増やしてください。</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>プリセット %1</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>バランス</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Liner picture</source>
        <translation>ライナー画像</translation>
    </message>
    <message>
        <source>&amp;Move</source>
        <translation>移動(&amp;M)</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>最小化(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;About player...</source>
        <translation>プレーヤーについて(&amp;A)...</translation>
    </message>
    <message>
        <source>Error allocating timer.</source>
        <translation>タイマーを作成できませんでした。</translation>
    </message>
    <message>
        <source>Buy CD</source>
        <translation>CD を買う</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>アーティスト - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>アルバム - </translation>
    </message>
    <message>
        <source>track - </source>
        <translation>曲 - </translation>
    </message>
    <message>
        <source>%1 - Velkari</source>
        <translation>%1 - Velkari</translation>
    </message>
    <message>
        <source>No station</source>
        <translation>局なし</translation>
    </message>
    <message>
        <source>The forces of evil command you to click the OK button.</source>
        <translation>悪の力があなたに OK ボタンを押せと命じている。</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>You must fill in all required fields to register.</source>
        <translation>登録するには必須項目をすべて入力してください。</translation>
    </message>
    <message>
        <source>That doesn&apos;t look like an email address.</source>
        <translation>メールアドレスではないようです。</translation>
    </message>
    <message>
        <source>The passwords you entered don&apos;t match.</source>
        <translation>入力したパスワードが一致しません。</translation>
    </message>
    <message>
        <source>I&apos;m sorry, I&apos;ve got a dog called &quot;%1&quot; and that name is reserved for her.</source>
        <translation>すみません、うちの犬の名前が「%1」なので、その名前は彼女専用です。</translation>
    </message>
    <message>
        <source>The name field is required.</source>
        <translation>名前の欄は必須です。</translation>
    </message>
    <message>
        <source>The station name has to be at least three characters long.</source>
        <translation>局名は 3 文字以上にしてください。</translation>
    </message>
    <message>
        <source>The genre field is required.</source>
        <translation>ジャンルの欄は必須です。</translation>
    </message>
    <message>
        <source>I&apos;m sorry, there&apos;s already a station called &apos;%1&apos;. Please pick a unique name</source>
        <translation>すみません、「%1」という局はすでにあります。別の名前を選んでください。</translation>
    </message>
    <message>
        <source>Your connection speed has changed. This will be reflected in the next song you hear.</source>
        <translation>接続速度が変わりました。次に聴く曲から反映されます。</translation>
    </message>
    <message>
        <source>The player&apos;s skin picture is missing from this build.</source>
        <translation>このビルドにはプレーヤーのスキン画像がありません。</translation>
    </message>
    <message>
        <source>Can&apos;t read file! File name: %1</source>
        <translation>ファイルを読めません!ファイル名: %1</translation>
    </message>
    <message>
        <source>Unable to write playlist file.</source>
        <translation>プレイリストファイルを書き込めません。</translation>
    </message>
    <message>
        <source>No sound device could be opened. Velkari plays on without sound.</source>
        <translation>サウンドデバイスを開けませんでした。Velkari は音なしで再生を続けます。</translation>
    </message>
    <message>
        <source>Bad playlist.</source>
        <translation>プレイリストが正しくありません。</translation>
    </message>
    <message>
        <source>Error: wrong password.</source>
        <translation>エラー: パスワードが違います。</translation>
    </message>
    <message>
        <source>You need to have at least %1 songs in your station before you can broadcast it.</source>
        <translation>放送するには局に %1 曲以上必要です。</translation>
    </message>
    <message>
        <source> Right now you only have %1.</source>
        <translation> 今は %1 曲しかありません。</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Velkari.</source>
        <translation>Velkari に接続していません。</translation>
    </message>
    <message>
        <source>No track currently playing.</source>
        <translation>再生中の曲はありません。</translation>
    </message>
    <message>
        <source>No info on this artist</source>
        <translation>このアーティストの情報はありません</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before doing this.</source>
        <translation>この操作の前に Velkari に接続してください。</translation>
    </message>
    <message>
        <source>You need more songs in MyStation before you can select it.</source>
        <translation>MyStation を選ぶにはもっと曲が必要です。</translation>
    </message>
    <message>
        <source>Not a valid station</source>
        <translation>有効な局ではありません</translation>
    </message>
    <message>
        <source>Too few stations!</source>
        <translation>局が少なすぎます!</translation>
    </message>
    <message>
        <source>Music Files (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</source>
        <translation>音楽ファイル (*.mp3 *.mp2 *.mp1 *.mpg *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.wav *.aif *.aiff *.aifc)</translation>
    </message>
    <message>
        <source>No ID3 tag information.</source>
        <translation>ID3 タグ情報はありません。</translation>
    </message>
    <message>
        <source>An empty name cannot be played.</source>
        <translation>空の名前は再生できません。</translation>
    </message>
    <message>
        <source>Cannot play %1: only files and http, https or tcp addresses can be played.</source>
        <translation>%1 は再生できません。再生できるのはファイルと http、https、tcp のアドレスだけです。</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such file.</source>
        <translation>%1 を開けません。そのファイルはありません。</translation>
    </message>
    <message>
        <source>Cannot open %1: it is not a file.</source>
        <translation>%1 を開けません。ファイルではありません。</translation>
    </message>
    <message>
        <source>Thank you for registering with Velkari, %1!</source>
        <translation>%1 さん、Velkari への登録ありがとうございます!</translation>
    </message>
    <message>
        <source>Good to have you back, %1</source>
        <translation>おかえりなさい、%1 さん</translation>
    </message>
    <message>
        <source>Error on registration: somebody already has that name registered. Try picking another name.</source>
        <translation>登録エラー: その名前はすでに登録されています。別の名前を選んでください。</translation>
    </message>
    <message>
        <source>Error on registration: You&apos;ve used characters in your registartion form that aren&apos;t valid, like maybe quotation marks.</source>
        <translation>登録エラー: 登録フォームに使えない文字 (引用符など) が含まれています。</translation>
    </message>
    <message>
        <source>Error on registration: you&apos;re already registered.</source>
        <translation>登録エラー: すでに登録されています。</translation>
    </message>
    <message>
        <source>Error on registration: that&apos;s not your password.</source>
        <translation>登録エラー: パスワードが違います。</translation>
    </message>
    <message>
        <source>Error on registration: nobody is registered under the name &apos;%1&apos;.</source>
        <translation>登録エラー: 「%1」という名前で登録している人はいません。</translation>
    </message>
    <message>
        <source>Error on registration. Please try again.</source>
        <translation>登録エラー。もう一度お試しください。</translation>
    </message>
    <message>
        <source>A new version of the Velkari player exists. Downloading the new version is strongly recommended.</source>
        <translation>Velkari プレーヤーの新しいバージョンがあります。ダウンロードを強くおすすめします。</translation>
    </message>
    <message>
        <source>Your version of the Velkari player is outdated. Please download a new version.</source>
        <translation>お使いの Velkari プレーヤーは古くなっています。新しいバージョンをダウンロードしてください。</translation>
    </message>
    <message>
        <source>Can&apos;t create a socket: %1</source>
        <translation>ソケットを作成できません: %1</translation>
    </message>
    <message>
        <source>Can&apos;t connect socket: %1</source>
        <translation>ソケットを接続できません: %1</translation>
    </message>
    <message>
        <source>Connecting to Velkari . . .</source>
        <translation>Velkari に接続中 . . .</translation>
    </message>
    <message>
        <source>Reconnecting to Velkari in %1 s . . .</source>
        <translation>%1 秒後に Velkari へ再接続 . . .</translation>
    </message>
    <message>
        <source>Not encrypted: no key was given for this service.</source>
        <translation>暗号化されていません: このサービスの鍵が指定されていません。</translation>
    </message>
    <message>
        <source>The service&apos;s key does not match.</source>
        <translation>サービスの鍵が一致しません。</translation>
    </message>
    <message>
        <source>Can&apos;t receive: %1</source>
        <translation>受信できません: %1</translation>
    </message>
    <message>
        <source>Can&apos;t send data: %1</source>
        <translation>データを送信できません: %1</translation>
    </message>
    <message>
        <source>Unable to connect to Velkari!</source>
        <translation>Velkari に接続できません!</translation>
    </message>
    <message>
        <source>Lost connection to Velkari!</source>
        <translation>Velkari との接続が切れました!</translation>
    </message>
    <message>
        <source>You have lost your connection to Velkari, probably due to a flaky modem. Hang on. I&apos;m going to try and reconnect you.</source>
        <translation>Velkari との接続が切れました。おそらくモデムの調子が悪いのでしょう。少々お待ちください、再接続してみます。</translation>
    </message>
    <message>
        <source>What do you think about %1? Give them a rating from one to five (five is best) and write a short review.</source>
        <translation>%1 についてどう思いますか?1 から 5 (5 が最高) で評価し、短いレビューを書いてください。</translation>
    </message>
    <message>
        <source>You&apos;ve already added this song to Mystation!</source>
        <translation>この曲はすでに MyStation に追加済みです!</translation>
    </message>
    <message>
        <source>You can no longer listen to MyStation as it contains too few tracks.</source>
        <translation>MyStation の曲が少なすぎるため、もう聴けません。</translation>
    </message>
    <message>
        <source>Can&apos;t show artist info: there&apos;s no currently selected artist.</source>
        <translation>アーティスト情報を表示できません。選択中のアーティストがいません。</translation>
    </message>
    <message>
        <source>You must be connected to Velkari before opening a user station.</source>
        <translation>ユーザー局を開く前に Velkari に接続してください。</translation>
    </message>
    <message>
        <source>artist - </source>
        <translation>アーティスト - </translation>
    </message>
    <message>
        <source>album - </source>
        <translation>アルバム - </translation>
    </message>
    <message>
        <source>year - </source>
        <translation>年 - </translation>
    </message>
    <message>
        <source>title - </source>
        <translation>タイトル - </translation>
    </message>
    <message>
        <source>genre - </source>
        <translation>ジャンル - </translation>
    </message>
    <message>
        <source>comment - </source>
        <translation>コメント - </translation>
    </message>
    <message>
        <source>Skipped %1:</source>
        <translation>%1 をスキップしました:</translation>
    </message>
</context>
<context>
    <name>velkari::BroadcastDialog</name>
    <message>
        <source>Broadcast MyStation</source>
        <translation>MyStation を放送</translation>
    </message>
    <message>
        <source>Share the station you&apos;ve created with the rest of Velkari. First click the &quot;Make MyStation available&quot; box. Then pick a name, a genre, and optionally a comment, and your station goes live over the Velkari network.</source>
        <translation>作った局を Velkari のみんなと共有しましょう。まず「MyStation を公開」にチェックを入れ、名前とジャンル、必要ならコメントを入力すると、局が Velkari ネットワークで放送されます。</translation>
    </message>
    <message>
        <source>Make MyStation available to other Velkari listeners</source>
        <translation>MyStation をほかの Velkari リスナーに公開</translation>
    </message>
    <message>
        <source>Station Name</source>
        <translation>局名</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>ジャンル</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>velkari::CAboutDialog</name>
    <message>
        <source>About Velkari</source>
        <translation>Velkari について</translation>
    </message>
    <message>
        <source>Velkari internet radio for Linux</source>
        <translation>Linux 用 Velkari インターネットラジオ</translation>
    </message>
    <message>
        <source>Player, skin and service written by the Velkari team.</source>
        <translation>プレーヤー、スキン、サービスは Velkari チームが制作しました。</translation>
    </message>
    <message>
        <source>Player Version 0.8</source>
        <translation>プレーヤー バージョン 0.8</translation>
    </message>
    <message>
        <source>MPEG audio decoding by libmpg123 from the mpg123 project (mpg123.org), used under the GNU Lesser General Public License 2.1.</source>
        <translation>MPEG オーディオのデコードには mpg123 プロジェクト (mpg123.org) の libmpg123 を GNU Lesser General Public License 2.1 のもとで使用しています。</translation>
    </message>
</context>
<context>
    <name>velkari::CEqualizerDialog</name>
    <message>
        <source>Equalizer</source>
        <translation>イコライザー</translation>
    </message>
    <message>
        <source>Enable EQ</source>
        <translation>イコライザーを使う</translation>
    </message>
</context>
<context>
    <name>velkari::CNoticeDialog</name>
    <message>
        <source>Yo</source>
        <translation>おーい</translation>
    </message>
</context>
<context>
    <name>velkari::CPlaylistDialog</name>
    <message>
        <source>Playlist Files (*.m3u)</source>
        <translation>プレイリストファイル (*.m3u)</translation>
    </message>
    <message>
        <source>MPEG Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>MPEG ファイル (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>Open Playlist</source>
        <translation>プレイリストを開く</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>ファイルを追加</translation>
    </message>
    <message>
        <source>Save Playlist</source>
        <translation>プレイリストを保存</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>プレイリスト</translation>
    </message>
    <message>
        <source>Here you can create or open a playlist for your MP3 files. Double-click on a file to play it.</source>
        <translation>MP3 ファイルのプレイリストを作成したり開いたりできます。ファイルをダブルクリックすると再生します。</translation>
    </message>
    <message>
        <source>Open Playlist...</source>
        <translation>プレイリストを開く...</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Save Playlist...</source>
        <translation>プレイリストを保存...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Add Files...</source>
        <translation>ファイルを追加...</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>シャッフル</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上へ</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下へ</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>velkari::CPrefSheet</name>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>General</source>
        <translation>全般</translation>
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
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>velkari::CPropGeneral</name>
    <message>
        <source>Autoconnect on startup</source>
        <translation>起動時に自動で接続</translation>
    </message>
    <message>
        <source>Window always on top</source>
        <translation>ウィンドウを常に手前に表示</translation>
    </message>
    <message>
        <source>Automatically save playlist changes</source>
        <translation>プレイリストの変更を自動で保存</translation>
    </message>
    <message>
        <source>High contrast display</source>
        <translation>ハイコントラスト表示</translation>
    </message>
    <message>
        <source>Loudness of local files (ReplayGain)</source>
        <translation>ローカルファイルの音量 (ReplayGain)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Track gain</source>
        <translation>トラックゲイン</translation>
    </message>
    <message>
        <source>Album gain</source>
        <translation>アルバムゲイン</translation>
    </message>
    <message>
        <source>Pre-amp</source>
        <translation>プリアンプ</translation>
    </message>
</context>
<context>
    <name>velkari::CPropPersonal</name>
    <message>
        <source>Connection Speed</source>
        <translation>接続速度</translation>
    </message>
    <message>
        <source>Song Ratings</source>
        <translation>曲の評価</translation>
    </message>
    <message>
        <source>Follow your ratings</source>
        <translation>あなたの評価に従う</translation>
    </message>
    <message>
        <source>Follow producer&apos;s ratings</source>
        <translation>プロデューサーの評価に従う</translation>
    </message>
    <message>
        <source>Follow Velkari listeners&apos; ratings</source>
        <translation>Velkari リスナーの評価に従う</translation>
    </message>
</context>
<context>
    <name>velkari::CSavePromptDialog</name>
    <message>
        <source>Save Playlist?</source>
        <translation>プレイリストを保存しますか?</translation>
    </message>
    <message>
        <source>Do you want to save your playlist?</source>
        <translation>プレイリストを保存しますか?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
</context>
<context>
    <name>velkari::CStationListBox</name>
    <message>
        <source>Enter listens to the station; Control+1 to Control+5 put it on a preset.</source>
        <translation>Enter で局を聴きます。Ctrl+1~Ctrl+5 でプリセットに登録します。</translation>
    </message>
</context>
<context>
    <name>velkari::CStationsWindow</name>
    <message>
        <source>Velkari Stations</source>
        <translation>Velkari の局</translation>
    </message>
    <message>
        <source>Double-click on a station to listen to it. To change your presets, drag the stations from the right onto the presets on the left.</source>
        <translation>局をダブルクリックすると聴けます。プリセットを変えるには、右の局を左のプリセットへドラッグしてください。</translation>
    </message>
    <message>
        <source>Open User Station...</source>
        <translation>ユーザー局を開く...</translation>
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
        <translation>URL を入力</translation>
    </message>
    <message>
        <source>Enter the address of an MPEG audio file, for example
%1music/sample.mp3

To listen to a Shoutcast or Icecast streaming server, use tcp:// in place of http:// in its address.</source>
        <translation>MPEG オーディオファイルのアドレスを入力してください。例:
%1music/sample.mp3

Shoutcast や Icecast のストリーミングサーバーを聴くには、アドレスの http:// を tcp:// に変えてください。</translation>
    </message>
    <message>
        <source>MPEG Audio Files (*.mpg *.mp1 *.mp2 *.mp3)</source>
        <translation>MPEG オーディオファイル (*.mpg *.mp1 *.mp2 *.mp3)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
</context>
<context>
    <name>velkari::ExistingUserDialog</name>
    <message>
        <source>Confirm Registration</source>
        <translation>登録の確認</translation>
    </message>
    <message>
        <source>If you already registered, just type in your name and password here.</source>
        <translation>登録済みの方は、ここに名前とパスワードを入力してください。</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>ユーザー名</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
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
        <translation>今のところ、個人局からは曲を削除することしかできません。MyStation の曲はランダムに再生されるため、このリストは並べ替えられません。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>新しいプレーヤーがあります</translation>
    </message>
    <message>
        <source>Download Now!</source>
        <translation>今すぐダウンロード!</translation>
    </message>
</context>
<context>
    <name>velkari::OpenUserStationDialog</name>
    <message>
        <source>Open Public Station</source>
        <translation>公開局を開く</translation>
    </message>
    <message>
        <source>Type in the name of a user&apos;s broadcasted station:</source>
        <translation>ユーザーが放送している局の名前を入力してください:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>velkari::PasswordDialog</name>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Please enter your password</source>
        <translation>パスワードを入力してください</translation>
    </message>
</context>
<context>
    <name>velkari::RegistrationDialog</name>
    <message>
        <source>User Name</source>
        <translation>ユーザー名</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>メールアドレス</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>年齢</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性別</translation>
    </message>
    <message>
        <source>Zipcode</source>
        <translation>郵便番号</translation>
    </message>
    <message>
        <source>Connection Speed</source>
        <translation>接続速度</translation>
    </message>
    <message>
        <source>Favorite Music</source>
        <translation>好きな音楽</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Retype Password</source>
        <translation>パスワード (確認)</translation>
    </message>
    <message>
        <source>Receive mailings</source>
        <translation>お知らせメールを受け取る</translation>
    </message>
    <message>
        <source>Selecting &quot;Receive Mailings&quot; will add you to the Velkari mailing list. Note: Velkari never gives out personal information or email addresses.</source>
        <translation>「お知らせメールを受け取る」を選ぶと Velkari のメーリングリストに登録されます。Velkari が個人情報やメールアドレスを他に渡すことはありません。</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>登録</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>I&apos;m Already Registered!</source>
        <translation>登録済みです!</translation>
    </message>
</context>
<context>
    <name>velkari::ReviewDialog</name>
    <message>
        <source>Review Artist</source>
        <translation>アーティストのレビュー</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>評価</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>件名</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>レビュー</translation>
    </message>
    <message>
        <source>Post Review</source>
        <translation>レビューを投稿</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
</TS>
