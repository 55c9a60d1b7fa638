#version 100
// Texture unit 0 as it is: a window's finished picture copied to the screen, untinted. Without a
// tint to multiply, a software rasteriser keeps the texels as bytes, which more than halves the
// cost of the largest draw of every frame.
precision mediump float;

uniform sampler2D kvxTexture0;

varying vec2 vTexCoord0;

void main()
{
    gl_FragColor = texture2D(kvxTexture0, vTexCoord0);
}
