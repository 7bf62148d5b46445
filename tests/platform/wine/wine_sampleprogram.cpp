// A program with nothing to do, signed at build time for the code-signature test.
int main()
{
    return 0;
}
