#pragma once

#include <string_view>

class Tcomarraytranslator;
class Tdespatch;

// What sending a translated method came to.
enum class MethodUpload {
    Unchanged,  // the instrument already holds this array; nothing was sent
    Uploaded,   // sent and acknowledged
    Failed,     // sent, but refused or not acknowledged in time (or the link was busy)
};

// The upload step of a start: hands the translation's FastScan flag to the despatcher, then
// sends the array when it differs from the last one the instrument accepted, or always when
// onlyWhenChanged is false (the send-method action). The array counts as uploaded only after
// the instrument acknowledged it, so after a failure the next start sends it again. Call only
// after a translation that did not stop. GUI thread only.
MethodUpload UploadMethodArray(Tcomarraytranslator& translator, Tdespatch& despatch,
                               bool onlyWhenChanged);

// The measurement-state text of an upload: "Method uploaded", "Method upload failed", or empty
// when nothing was sent.
std::string_view MethodUploadText(MethodUpload result);
