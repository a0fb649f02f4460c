// Placeholder entry point until the window and the scenario runner arrive.
int main() { return 0; }
