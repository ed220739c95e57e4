#pragma once

// The fiscal-printer helpers the sale screen and the till functions use.

// Result of the last fiscal-printer operation: 1 done, 0 not done.
extern int retornoecf;

// Opens the cash drawer by the drawer model of the settings (PARAM.gaveta, PARAM.PORTAgaveta):
// the drawer pulse written to the port for the printer models that drive the drawer
// themselves; any other model hangs on a fiscal printer, which this till does not drive, so
// nothing opens and retornoecf is 0.
void abregaveta();
