/*
 * Sends a translated method array to the instrument when it is needed and words the outcome for
 * the measurement state.
 */
#include "instrument/comarraytranslator_upload.h"

#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"

MethodUpload UploadMethodArray(Tcomarraytranslator& translator, Tdespatch& despatch,
                               bool onlyWhenChanged) {
    // Set ahead of the early return, because StartScan reads the flag even when the array is
    // unchanged and nothing is sent.
    despatch.SetFastScan(translator.State().FastScan);
    if (onlyWhenChanged && !translator.Changed()) return MethodUpload::Unchanged;
    if (!despatch.UploadMethod(translator.Data())) return MethodUpload::Failed;
    translator.MarkUploaded();
    return MethodUpload::Uploaded;
}

std::string_view MethodUploadText(MethodUpload result) {
    switch (result) {
        case MethodUpload::Unchanged:
            return {};
        case MethodUpload::Uploaded:
            return "Method uploaded";
        case MethodUpload::Failed:
            return "Method upload failed";
    }
    return {};
}
