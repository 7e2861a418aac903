// Process entry (placeholder until the dialogue exists).
int main() { return 0; }
