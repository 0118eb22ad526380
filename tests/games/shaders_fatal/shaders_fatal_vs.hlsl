// Compiles; the pair fails in its fragment stage.
float4 main(float4 pos : POSITION) : POSITION { return pos; }
