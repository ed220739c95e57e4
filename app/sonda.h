#pragma once

// What a test that runs the real program sees of its screen. With BALCORA_SONDA naming a
// local socket, the program listens there and answers each line it receives with the state of
// its windows, one fact a line, and an empty line at the end:
//   tela W H                     the screen's size
//   ativa NAME / modal NAME      the active window, the modal window on top ("-" for none)
//   foco NAME WINDOW             the widget with the keyboard focus and its window
//   janela NAME X Y W H          each visible window and its frame on the screen
//   sessao USER                  the user whose settings rows the session runs on
//   texto WINDOW NAME TEXT       each visible label, edit and button that shows a text
//   legenda WINDOW TW W TEXT     each visible button's caption: the width it is drawn in
//                                (TW) and the button's (W); wider shows cut
// The line "duvelsat" first puts the start-up form in the SAT edition (nothing in the till
// sets it; the tests of that edition send it before the login). The line "relogio N" runs the
// till's clock (core/pausa.h) N times faster, for the tests of its waits on peers.
// Without the variable nothing listens. Nothing of the till's own behaviour depends on it.
void iniciasonda();
