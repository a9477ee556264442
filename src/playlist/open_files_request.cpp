/*
 * Builds the Open dialog request: multiple selection and five filters, each a semicolon-separated
 * list of wildcard patterns.
 */
#include "playlist/open_files_request.h"

namespace corvellum {

FilePickRequest OpenFilesRequest() {
    FilePickRequest request;
    request.multiple = true;
    // "All Supported" holds every pattern of the audio, video and playlist filters; these lists
    // take more extensions (".mp2", ".mod" and others) than the folder scan's audio list, and
    // ".mp4" appears under both audio and video.
    request.filters = {
        {"All Supported",
         "*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.wmv;*.aac;"
         "*.opus;*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;"
         "*.s3m;*.xm;*.it;*.mtm;*.umx;*.mka;*.mkv;*.avi;*.mov;*.webm;*.flv;*.ts;*.m2ts;*.vob;*.ogv;"
         "*.3gp;*.mpg;*.mpeg;*.m4v;*.divx;*.rmvb;*.m3u;*.m3u8;*.pls"},
        {"Audio Files",
         "*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;*.opus;"
         "*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;"
         "*.xm;*.it;*.mtm;*.umx;*.mka"},
        {"Video Files",
         "*.mp4;*.mkv;*.avi;*.mov;*.webm;*.wmv;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;*.mpeg;"
         "*.m4v;*.divx;*.rmvb"},
        {"Playlists", "*.m3u;*.m3u8;*.pls"},
        {"All Files (*.*)", "*.*"},
    };
    return request;
}

}  // namespace corvellum
