#pragma once
// The system's printers through CUPS, on the "printing" channel:
//   "listPrinters" -> list of printer maps: url (how a job addresses the
//       printer: the CUPS queue name, "name/instance" for an instance),
//       name (the queue's description, else its url), model, location,
//       comment, isDefault, isAvailable (not stopped, accepting jobs).
//   "directPrintPdf" {printer (url), bytes (the PDF), name (job title,
//       default "Document"), widthMm, heightMm (optional: the page, sent as
//       the job's media so a receipt is not placed on a sheet)} -> bool,
//       true once CUPS has accepted the job. No dialog is ever shown.
// CUPS is reached as libcups finds it (CUPS_SERVER, client.conf, the local
// scheduler). Calls run on a worker thread; replies come on the UI thread.

#include "engine/embedding.h"

#if defined(_WIN32)
#  if defined(PRINTING_PLUGIN_BUILDING)
#    define PRINTING_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define PRINTING_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define PRINTING_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PRINTING_PLUGIN_EXPORT void PrintingPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
