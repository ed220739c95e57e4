#pragma once

// Reverses the store's POS-terminal transactions left pending (rows of tef of kind
// "POS CONTROLE"), one by one, before selling starts.
void verificatefpendente();
