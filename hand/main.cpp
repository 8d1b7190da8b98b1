// hand: the hand demo's entry point.
#include "hand/bgi_hand.h"

int main() { return Hand_Main(); }
