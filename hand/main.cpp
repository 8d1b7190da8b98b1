// hand: the hand demo's entry point.
int main() { return 0; }
