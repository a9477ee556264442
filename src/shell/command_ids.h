// The command ids of the main window. Menus, accelerators, single keys, the tray menu and
// global hotkeys only ever produce one of these numbers; the window dispatches on them.
#pragma once

namespace corvellum::cmd {

// File menu and dialogs.
constexpr int kOpenFiles = 101;
constexpr int kExit = 102;
constexpr int kOptions = 103;
constexpr int kOpenUrl = 104;
constexpr int kYouTube = 105;
constexpr int kHideToTray = 106;
constexpr int kRadio = 107;
constexpr int kSchedule = 108;
constexpr int kLoadedPlugins = 109;
constexpr int kAddFolder = 110;
constexpr int kPlaylistManager = 111;
constexpr int kCheckForUpdates = 112;
constexpr int kAddStreamToFavorites = 113;
constexpr int kReadme = 114;
constexpr int kTestYouTubePlayback = 118;
constexpr int kClearYouTubeCache = 119;
constexpr int kAuditDialogLayout = 120;
constexpr int kManual = 121;
constexpr int kPasteFromClipboard = 122;
constexpr int kToggleKeyboardHelp = 123;
constexpr int kAbout = 125;

// Playback.
constexpr int kPlayPause = 201;
constexpr int kStop = 202;
constexpr int kPrevious = 203;
constexpr int kNext = 204;  // lParam 0 starts playback, non-zero loads paused
constexpr int kSeekBackward = 205;
constexpr int kSeekForward = 206;
constexpr int kVolumeUp = 207;
constexpr int kVolumeDown = 208;
constexpr int kSpeakElapsed = 209;
constexpr int kSpeakRemaining = 210;
constexpr int kSpeakTotal = 211;
constexpr int kPlay = 212;
constexpr int kPause = 213;
constexpr int kSpeakTitleTagAlias = 214;  // same as kSpeakTitle
constexpr int kShuffle = 215;
constexpr int kBeginning = 216;
constexpr int kJumpToTime = 217;
constexpr int kMute = 218;
constexpr int kRepeat = 219;
constexpr int kPreviousSeekUnit = 220;
constexpr int kNextSeekUnit = 221;

// Effect parameters and effects.
constexpr int kPreviousEffectParameter = 230;
constexpr int kNextEffectParameter = 231;
constexpr int kIncreaseEffectParameter = 232;
constexpr int kDecreaseEffectParameter = 233;
constexpr int kResetEffectParameter = 234;
constexpr int kEffectParameterMinimum = 235;
constexpr int kEffectParameterMaximum = 236;
constexpr int kAudioDeviceMenu = 237;
constexpr int kEffectPresetsMenu = 238;
constexpr int kToggleCycleVolume = 240;  // 240..243: Volume, Pitch, Tempo, Rate in the cycle
constexpr int kToggleCyclePitch = 241;
constexpr int kToggleCycleTempo = 242;
constexpr int kToggleCycleRate = 243;
constexpr int kCycleReverb = 244;
constexpr int kToggleEcho = 245;
constexpr int kToggleEqualizer = 246;
constexpr int kToggleCompressor = 247;
constexpr int kToggleStereoWidth = 248;
constexpr int kToggleCenterCancel = 249;
constexpr int kAnnounceSeekUnit = 250;
constexpr int kToggle3dAudio = 251;
constexpr int kToggleConvolutionReverb = 252;

// Tags: speak (260..269) and show in the tag window (270..279).
constexpr int kSpeakFilename = 260;
constexpr int kSpeakTitle = 261;
constexpr int kSpeakArtist = 262;
constexpr int kSpeakAlbum = 263;
constexpr int kSpeakYear = 264;
constexpr int kSpeakTrackNumber = 265;
constexpr int kSpeakGenre = 266;
constexpr int kSpeakComment = 267;
constexpr int kSpeakBitrate = 268;
constexpr int kSpeakDuration = 269;
constexpr int kShowTitle = 270;
constexpr int kShowArtist = 271;
constexpr int kShowAlbum = 272;
constexpr int kShowYear = 273;
constexpr int kShowTrackNumber = 274;
constexpr int kShowGenre = 275;
constexpr int kShowComment = 276;
constexpr int kShowBitrate = 277;
constexpr int kShowDuration = 278;
constexpr int kShowFilename = 279;

// Message history, where am I and the sleep timer.
constexpr int kWhereAmI = 290;
constexpr int kRepeatLastMessage = 291;
constexpr int kPreviousMessage = 292;
constexpr int kNextMessage = 293;
constexpr int kCopyMessage = 294;
constexpr int kMessageHistory = 295;
constexpr int kSleepTimer = 296;

// Tray.
constexpr int kRestoreFromTray = 700;
constexpr int kTrayExit = 701;
constexpr int kToggleTray = 702;

// Bookmarks, recording, podcasts, history.
constexpr int kAddBookmark = 800;
constexpr int kBookmarksManager = 801;
constexpr int kToggleRecording = 820;
constexpr int kPodcasts = 940;
constexpr int kSongHistory = 990;

// Video.
constexpr int kFullscreen = 1200;
constexpr int kCycleSubtitles = 1201;
constexpr int kLoadSubtitleFile = 1202;
constexpr int kSubtitlesOff = 1203;
constexpr int kCycleAudioTrack = 1240;
constexpr int kCycleAspectRatio = 1270;
constexpr int kScreenshot = 1280;

// Ranges: the offset from the first id is the device, recent file or preset index.
constexpr int kAudioDeviceFirst = 5000;
constexpr int kAudioDeviceLast = 5099;
constexpr int kRecentFileFirst = 6000;
constexpr int kRecentFileLast = 6009;
constexpr int kLoadPresetFirst = 7000;
constexpr int kLoadPresetLast = 7099;
constexpr int kDeletePresetFirst = 7100;
constexpr int kDeletePresetLast = 7199;
constexpr int kSavePreset = 7200;

}  // namespace corvellum::cmd

namespace corvellum {

// Timers of the main window.
constexpr int IDT_STATUS = 400;        // 250 ms, repeating
constexpr int IDT_OPEN_BATCH = 401;    // 300 ms (0 with DisableBatchDelay), one-shot
constexpr int IDT_SCHEDULER = 402;     // 60000 ms, repeating
constexpr int IDT_SCHEDULE_END = 403;  // one-shot
constexpr int IDT_CURSOR_HIDE = 410;   // 3000 ms, one-shot

}  // namespace corvellum
