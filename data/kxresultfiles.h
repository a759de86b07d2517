#pragma once

// Results and their files. Parts:
// - kxresultfiles_techniques.h: names of technique groups and techniques;
// - kxresultfiles_index.h: the index record TD_QRobject and file naming;
// - kxresultfiles_reflist.h: reference lists TD_QRlist (history, bookmarks, "files.idx");
// - kxresultfiles_result.h: the result TD_result with its data objects, CSV and text exports
//   and imports;
// - kxresultfiles_datarecord.h: the data file format (Tkdatarecord and its segments).

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_index.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultfiles_techniques.h"
