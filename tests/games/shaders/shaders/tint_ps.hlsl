sampler2D qx_BaseTexture;
float4 tint;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(qx_BaseTexture, uv) * col * tint;
}
