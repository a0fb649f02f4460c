package com.quillorn.lunavale;

// The host's connectivity question, answered by a switch the JNI test flips.
public class Connectivity {
    private static volatile boolean connected = false;

    public static boolean isConnected() { return connected; }
    public static void setConnected(boolean value) { connected = value; }
}
