// The one way RapidJSON is included here. Its internal assertions (a value of
// the wrong type, a non-object request) throw qel::exception("JSON error")
// instead of aborting, so a malformed request is a processing failure.
#pragma once

#include "exception.h"

#ifdef RAPIDJSON_ASSERT
#error "RapidJSON must be included through json.h only"
#endif
#define RAPIDJSON_ASSERT(x)                       \
  do {                                            \
    if (!(x)) throw ::qel::exception("JSON error"); \
  } while (0)

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
