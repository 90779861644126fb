// Placeholder until the demo disk generator lands.
int main() { return 0; }
